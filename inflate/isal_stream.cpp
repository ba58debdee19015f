#include "inflate/isal_stream.h"

#include "inflate/inflater.h"

const char kIsalGaveUp[] = "ISA-L gave the stream up: decode it again with zlib";

namespace {

// ISA-L's window, which it keeps whatever the header says.
constexpr uint32_t kIsalWindowBytes = uint32_t{1} << 15;

int GiveUp(IsalStream& stream, z_streamp strm) {
    if (stream.phase != IsalStream::Phase::GivenUp) {
        stream.phase = IsalStream::Phase::GivenUp;
        CountIsalGiveUp();
    }
    strm->msg = const_cast<char*>(kIsalGaveUp);
    return Z_DATA_ERROR;
}

void Take(IsalStream& stream, z_streamp strm, uint32_t count) {
    strm->next_in += count;
    strm->avail_in -= count;
    strm->total_in += count;
    stream.takenBefore += count;
}

void PutBack(IsalStream& stream, z_streamp strm, uint32_t count) {
    strm->next_in -= count;
    strm->avail_in += count;
    strm->total_in -= count;
    stream.takenBefore -= count;
}

// One byte of the trailer.
void AddToTrailer(IsalStream& stream, uint8_t byte) {
    stream.trailer = (stream.trailer << 8) | byte;
    ++stream.trailerBytes;
}

// The two bytes of the zlib header: ISA-L goes on only with what zlib takes without a
// word, a deflate stream without a dictionary in a window zlib allows.
bool ReadHeader(IsalStream& stream, z_streamp strm) {
    while (stream.headerBytes < 2 && strm->avail_in > 0) {
        stream.header[stream.headerBytes++] = *strm->next_in;
        Take(stream, strm, 1);
    }
    if (stream.headerBytes < 2) {
        return true;
    }
    const unsigned method = stream.header[0];
    const unsigned flags = stream.header[1];
    const int bits = static_cast<int>(method >> 4) + 8;
    const bool dictionary = (flags & 0x20) != 0;
    if ((method * 256 + flags) % 31 != 0 || (method & 0x0F) != Z_DEFLATED || bits > 15 ||
        (stream.windowBits != 0 && bits > stream.windowBits) || dictionary) {
        return false;
    }
    if (stream.windowBits == 0) {
        stream.windowBits = bits;
    }
    stream.windowBytes = uint32_t{1} << bits;
    isal_inflate_init(&stream.isal);
    // The deflate data alone, its Adler-32 computed: the trailer is read below.
    stream.isal.crc_flag = ISAL_ZLIB_NO_HDR;
    stream.phase = IsalStream::Phase::Body;
    return true;
}

// ISA-L has ended the deflate data. The whole bytes it read past the end are the first of
// the trailer, and perhaps of what follows it: those go back into the caller's input, where
// the caller sees that the stream ended before its data did, as long as they came from
// the buffer it still reads.
bool EndBody(IsalStream& stream, z_streamp strm) {
    const inflate_state& isal = stream.isal;
    if (isal.tmp_in_size != 0 || isal.read_in_length < 0) {
        return false;
    }
    // The rest of the byte that holds the data's last bit is padding.
    const int padding = isal.read_in_length % 8;
    uint64_t unreadBits = isal.read_in >> padding;
    auto unread = static_cast<uint32_t>(isal.read_in_length / 8);
    for (; unread > 0 && stream.trailerBytes < 4; --unread) {
        AddToTrailer(stream, static_cast<uint8_t>(unreadBits & 0xFF));
        unreadBits >>= 8;
    }
    if (unread > stream.takenBefore) {
        return false;
    }
    PutBack(stream, strm, unread);
    stream.adler = isal.crc;
    stream.phase = IsalStream::Phase::Trailer;
    return true;
}

// The deflate data: false when ISA-L gives it up.
bool InflateBody(IsalStream& stream, z_streamp strm) {
    inflate_state& isal = stream.isal;
    for (bool holdBack = true;; holdBack = false) {
        const uint32_t held = holdBack && strm->avail_in > 0 ? 1 : 0;
        isal.next_in = strm->next_in;
        isal.avail_in = strm->avail_in - held;
        isal.next_out = strm->next_out;
        isal.avail_out = strm->avail_out;
        const uint32_t given = isal.avail_in;
        const uint32_t room = isal.avail_out;
        const int status = isal_inflate(&isal);
        const uint32_t taken = given - isal.avail_in;
        const uint32_t made = room - isal.avail_out;
        Take(stream, strm, taken);
        strm->next_out += made;
        strm->avail_out -= made;
        strm->total_out += made;
        stream.totalOut += made;
        if (status != ISAL_DECOMP_OK ||
            (stream.windowBytes < kIsalWindowBytes && stream.totalOut > stream.windowBytes)) {
            return false;
        }
        if (isal.block_state == ISAL_BLOCK_FINISH) {
            return EndBody(stream, strm);
        }
        if (held == 0) {
            return true;
        }
        // Output decoded ahead and not yet handed over, or input left untaken where the
        // caller's room is full (as zlib leaves it there): the byte stays, so that the
        // caller does not read on for input that is not needed yet, or find that there is
        // none.
        const bool pending = isal.tmp_out_valid != isal.tmp_out_processed;
        if (pending || (isal.avail_in != 0 && strm->avail_out == 0)) {
            return true;
        }
        // Room left, and ISA-L stopped with input it did not take: not for a reason zlib
        // would have.
        if (isal.avail_in != 0) {
            return false;
        }
        // ISA-L took all it was given and holds nothing back: the byte goes to it, as zlib
        // would have taken it, to end the data (its last code, the checksum) or to find
        // that more input is needed. The caller then reads on where zlib would.
    }
}

// The Adler-32 after the data, big-endian, a byte at a time as the input brings it. A
// checksum other than ISA-L's is given up whether the caller checks it or not: zlib's
// verdict decides, as it would on a stream ISA-L read wrongly.
bool ReadTrailer(IsalStream& stream, z_streamp strm) {
    while (stream.trailerBytes < 4 && strm->avail_in > 0) {
        AddToTrailer(stream, *strm->next_in);
        Take(stream, strm, 1);
    }
    if (stream.trailerBytes < 4) {
        return true;
    }
    if (stream.trailer != stream.adler) {
        return false;
    }
    strm->adler = stream.adler;
    stream.phase = IsalStream::Phase::End;
    return true;
}

}  // namespace

void BeginIsalStream(IsalStream& stream, int windowBits) {
    stream.phase = IsalStream::Phase::Header;
    stream.windowBits = windowBits;
    stream.windowBytes = kIsalWindowBytes;
    stream.totalOut = 0;
    stream.headerBytes = 0;
    stream.trailer = 0;
    stream.trailerBytes = 0;
    stream.adler = 1;
    stream.lastNextIn = nullptr;
    stream.takenBefore = 0;
}

int InflateWithIsal(IsalStream& stream, z_streamp strm, int flush) {
    if (strm->next_out == Z_NULL || (strm->next_in == Z_NULL && strm->avail_in != 0)) {
        return Z_STREAM_ERROR;
    }
    const uInt inBefore = strm->avail_in;
    const uInt outBefore = strm->avail_out;
    if (strm->next_in != stream.lastNextIn) {
        stream.takenBefore = 0;  // another buffer
    }
    using Phase = IsalStream::Phase;
    const bool sound = (stream.phase != Phase::Header || ReadHeader(stream, strm)) &&
                       (stream.phase != Phase::Body || InflateBody(stream, strm)) &&
                       (stream.phase != Phase::Trailer || ReadTrailer(stream, strm));
    stream.lastNextIn = strm->next_in;
    if (!sound) {
        return GiveUp(stream, strm);
    }
    switch (stream.phase) {
        case Phase::End:
            return Z_STREAM_END;
        case Phase::GivenUp:
            strm->msg = const_cast<char*>(kIsalGaveUp);
            return Z_DATA_ERROR;
        default:
            break;
    }
    // zlib's own rule: no progress at all, or an unfinished stream where the caller asked
    // for the end, is a buffer error (which the caller may take up again).
    const bool progress = strm->avail_in != inBefore || strm->avail_out != outBefore;
    return !progress || flush == Z_FINISH ? Z_BUF_ERROR : Z_OK;
}
