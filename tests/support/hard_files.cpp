/*
 * Builds hard files by editing small encoded ones. FindImageData locates the IDAT chunks,
 * ZlibStream compresses new image data for their place, and Replace splices the result in; smaller
 * helpers cut the file, flip a byte or rewrite the size. Where the damage sits inside a chunk's
 * data, the chunk's CRC is made right again, so that the decoder gets as far as the damage instead
 * of stopping at the checksum. Fixed offsets count from the start of the QGF stream, whose IHDR
 * fields begin at byte 16.
 */
#include "tests/support/hard_files.h"

#include <zlib.h>

#include <cstring>

namespace {

// Most significant byte first, as PNG and zlib store their numbers: 45455 (0xB18F) goes out as 00
// 00 B1 8F.
void PutBig32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
    }
}

uint32_t Big32(const uint8_t* at) {
    // The bytes are widened before the shift: as a plain int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// The data of every IDAT chunk of a QGF stream, joined, and where the first one starts and
// the last one ends.
struct ImageData {
    Bytes compressed;
    size_t begin = 0;
    size_t end = 0;
};

ImageData FindImageData(const Bytes& qgf) {
    ImageData found;
    // The 16 leading bytes, 13 of IHDR data and 4 of its CRC put the next chunk at 33. A chunk
    // takes at least 12 bytes (length, type, CRC), so fewer than that left over ends the walk. The
    // stream must hold whole chunks, as the lengths read here steer the copying.
    for (size_t at = 33; at + 12 <= qgf.size();) {
        const uint32_t length = Big32(&qgf[at]);
        if (std::memcmp(&qgf[at + 4], "IDAT", 4) == 0) {
            found.begin = found.compressed.empty() ? at : found.begin;
            found.compressed.insert(found.compressed.end(), qgf.begin() + at + 8,
                                    qgf.begin() + at + 8 + length);
            // The end lies behind the CRC, so replacing begin to end takes out whole chunks, along
            // with whatever stands between the first and the last.
            found.end = at + 12 + length;
        }
        at += 12 + size_t{length};
    }
    return found;
}

Bytes Inflate(const Bytes& compressed) {
    z_stream stream = {};
    inflateInit(&stream);
    stream.next_in = const_cast<uint8_t*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    Bytes out;
    uint8_t buffer[4096];
    int status = Z_OK;
    // Stops at the stream's end and equally at an error; input that runs out gives Z_BUF_ERROR
    // once no progress is possible, so the loop cannot hang. What came out until then is returned.
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return out;
}

// Raw deflate data of `bytes` from a compressor of its own, ended with a full flush: it
// refers to nothing before it and ends on a byte, so it can stand anywhere in a stream.
Bytes DeflateSegment(const uint8_t* bytes, size_t size) {
    z_stream stream = {};
    // Negative window bits ask for raw deflate, with no zlib header or checksum, which would be
    // stray bytes in the middle of a joined stream.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The flush adds an empty block behind the data; the 16 spare bytes leave room for it, because
    // the single deflate call below has to write everything.
    Bytes out(deflateBound(&stream, size) + 16);
    stream.next_in = const_cast<uint8_t*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// A zlib stream made of deflate segments, each ending on a byte, that need not be deflated
// as one: gigabytes of zeros are one compressed megabyte written again and again, and the
// Adler-32 of the whole is combined from the parts'.
class ZlibStream {
  public:
    // adler32 with a null buffer gives the checksum's starting value, 1. The segment's own sum
    // starts from there and is then combined with the running one, which needs the length of the
    // uncompressed bytes, not of the segment.
    void Append(const uint8_t* bytes, size_t size) {
        const Bytes segment = DeflateSegment(bytes, size);
        stream_.insert(stream_.end(), segment.begin(), segment.end());
        adler_ = adler32_combine(adler_, adler32(adler32(0, nullptr, 0), bytes, size),
                                 static_cast<z_off_t>(size));
    }

    // Two and a half megabytes become two copies of the ready segment and one half-megabyte
    // segment compressed by Append. A count of 0 adds nothing.
    void AppendZeros(uint64_t count) {
        const Bytes zeros(kMegabyte, 0);
        const Bytes fullSegment = DeflateSegment(zeros.data(), kMegabyte);
        const uLong zerosAdler = adler32(adler32(0, nullptr, 0), zeros.data(), kMegabyte);
        for (uint64_t left = count; left > 0;) {
            const size_t part = left < kMegabyte ? static_cast<size_t>(left) : kMegabyte;
            if (part == kMegabyte) {
                stream_.insert(stream_.end(), fullSegment.begin(), fullSegment.end());
                adler_ = adler32_combine(adler_, zerosAdler, static_cast<z_off_t>(part));
            } else {
                Append(zeros.data(), part);
            }
            left -= part;
        }
    }

    // The last block: final, fixed codes, holding nothing but its end; then the checksum.
    Bytes Finish() {
        // From the lowest bit up, 0x03 holds the final flag and the two bits for fixed codes; the
        // seven zero bits that follow are the end-of-block code, and the rest is padding. This
        // writes into the stream itself, so it has to be the last call and made once.
        stream_.push_back(0x03);
        stream_.push_back(0x00);
        PutBig32(stream_, static_cast<uint32_t>(adler_));
        return stream_;
    }

  private:
    static constexpr size_t kMegabyte = size_t{1} << 20;
    // The zlib header, written once here because the segments carry none.
    Bytes stream_ = {0x78, 0xDA};
    uLong adler_ = adler32(0, nullptr, 0);
};

// With begin equal to end nothing is removed, which makes this an insertion.
Bytes Replace(const Bytes& qgf, size_t begin, size_t end, const Bytes& with) {
    Bytes out(qgf.begin(), qgf.begin() + begin);
    out.insert(out.end(), with.begin(), with.end());
    out.insert(out.end(), qgf.begin() + end, qgf.end());
    return out;
}

Bytes Cut(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + length);
}

// Takes a copy, so the caller's file stays whole for the next variant. Without repair the flipped
// byte leaves its chunk's CRC wrong; with it only the content is wrong.
Bytes Flipped(Bytes bytes, size_t at, bool repair) {
    bytes[at] ^= 0xFF;
    if (repair) {
        RepairChunkCrcs(bytes);
    }
    return bytes;
}

Bytes Resized(Bytes bytes, uint32_t width, uint32_t height) {
    SetImageSize(bytes, width, height);
    return bytes;
}

Bytes WithGamma(const Bytes& qgf) {
    Bytes gamma;
    // gAMA stores the gamma times 100000, so 0.45455 is written as 45455.
    PutBig32(gamma, 45455);  // 1 / 2.2
    return InsertBeforeImageData(qgf, MakeChunk("gAMA", gamma));
}

// The image data in chunks of `size` bytes each, and `empty` chunks of none after them.
Bytes SplitImageData(const Bytes& qgf, size_t size, int empty) {
    const ImageData data = FindImageData(qgf);
    Bytes chunks;
    // The last chunk takes what is left: 16 bytes in sevens give 7, 7 and 2. The size must not be
    // 0, or the loop would not advance.
    for (size_t at = 0; at < data.compressed.size(); at += size) {
        const size_t end = std::min(data.compressed.size(), at + size);
        const Bytes part(data.compressed.begin() + at, data.compressed.begin() + end);
        const Bytes chunk = MakeChunk("IDAT", part);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    for (int i = 0; i < empty; ++i) {
        const Bytes chunk = MakeChunk("IDAT", {});
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    return Replace(qgf, data.begin, data.end, chunks);
}

}  // namespace

Bytes MakeChunk(const char* type, const Bytes& data) {
    // The CRC covers type and data but not the length, so these two are joined first.
    Bytes typeAndData(type, type + 4);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    Bytes chunk;
    PutBig32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), typeAndData.begin(), typeAndData.end());
    PutBig32(chunk, ChunkCrc(typeAndData.data(), typeAndData.size()));
    return chunk;
}

// The bytes are inserted unchecked, so a chunk header without its data can be put in as well. The
// stream must have an IDAT chunk.
Bytes InsertBeforeImageData(const Bytes& qgf, const Bytes& chunk) {
    const size_t at = FindChunk(qgf, "IDAT");
    return Replace(qgf, at, at, chunk);
}

Bytes WithExtraImageData(const PngImage& image, uint64_t extraZeros) {
    const Bytes qgf = EncodeQgf(image);
    const ImageData data = FindImageData(qgf);
    // The old stream is closed by its final block and checksum, so nothing can follow inside it.
    // The rows are unpacked and compressed again together with the zeros, under one checksum that
    // holds for both.
    const Bytes rows = Inflate(data.compressed);
    ZlibStream stream;
    stream.Append(rows.data(), rows.size());
    stream.AppendZeros(extraZeros);
    return Replace(qgf, data.begin, data.end, MakeChunk("IDAT", stream.Finish()));
}

Bytes BlackQgf(uint32_t width, uint32_t height, int bitDepth, int colorType) {
    // The one-pixel image supplies the chunks around the image data; only its size and its IDAT
    // are replaced.
    Bytes qgf = EncodeQgf(PatternImage(colorType, bitDepth, 1, 1));
    SetImageSize(qgf, width, height);
    const ImageData data = FindImageData(qgf);
    const int bitsPerPixel = bitDepth * ChannelCount(colorType);
    // One filter byte, then the pixels rounded up to whole bytes: 7 RGB pixels of 8 bits take 1 +
    // 21 = 22, and 9 of one bit take 1 + 2 = 3. The width is widened first so that large sizes do
    // not wrap.
    const uint64_t rowBytes = 1 + (uint64_t{width} * bitsPerPixel + 7) / 8;
    ZlibStream stream;
    stream.AppendZeros(rowBytes * height);
    return Replace(qgf, data.begin, data.end, MakeChunk("IDAT", stream.Finish()));
}

std::vector<HardFile> HardFiles() {
    const PngImage rgb = PatternImage(PNG_COLOR_TYPE_RGB, 8, 7, 5);
    const Bytes qgf = EncodeQgf(rgb);
    const Bytes png = EncodePng(rgb);
    const size_t idat = FindChunk(qgf, "IDAT");
    const size_t idatLength = Big32(&qgf[idat]);
    const size_t idatCrc = idat + 8 + idatLength;

    PngImage alpha = PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 9, 4);
    alpha.background = png_color_16{0, 200, 40, 90, 0};
    Bytes lowercase = qgf;
    lowercase[0] = 'q';
    Bytes afterEnd = qgf;
    afterEnd.insert(afterEnd.end(), {'n', 'o', 't', ' ', 'a', ' ', 'c', 'h', 'u', 'n', 'k'});
    Bytes badText = MakeChunk("tEXt", {'a', 0, 'b'});
    // Changes the last byte of the CRC; the text itself stays valid.
    badText.back() ^= 0xFF;
    // The header of a text chunk that claims a gigabyte, with nothing behind it.
    Bytes textClaim;
    PutBig32(textClaim, 1u << 30);
    textClaim.insert(textClaim.end(), {'t', 'E', 'X', 't'});

    // In beyond_2GiB a row of 349525 RGB pixels is 1048575 bytes, and 2049 of them make
    // 2148530175, just over 2147483648. The resized files keep the image data of 7 by 5 pixels, so
    // too_little_image_data has 5 of its 50 rows.
    return {
        // Broken: no program shows anything.
        {"empty", {}},
        {"shorter_than_the_magic", {'Q', 'u', 'e', 'l', 't', 'G'}},
        {"magic_in_another_case", lowercase},
        {"png_file", png},
        {"header_only", Cut(qgf, 16)},
        {"cut_in_IHDR", Cut(qgf, 24)},
        {"cut_in_image_data", Cut(qgf, idat + 8 + idatLength / 2)},
        {"without_IEND", Cut(qgf, qgf.size() - 12)},
        {"IHDR_CRC_wrong", Flipped(qgf, 30, false)},
        {"IDAT_CRC_wrong", Flipped(qgf, idatCrc, false)},
        {"bit_depth_not_allowed",
         [&] {
             Bytes bytes = qgf;
             // Width and height take bytes 16 to 23, so the depth is byte 24; PNG allows 1, 2, 4,
             // 8 and 16.
             bytes[24] = 3;
             RepairChunkCrcs(bytes);
             return bytes;
         }()},
        {"zero_width", Resized(qgf, 0, 5)},
        {"wider_than_libpng_allows", Resized(qgf, 1'000'001, 1)},
        {"beyond_2GiB", Resized(qgf, 349525, 2049)},
        {"corrupt_compressed_data", Flipped(qgf, idat + 8 + idatLength / 2, true)},
        {"too_little_image_data", Resized(qgf, 7, 50)},
        {"unknown_critical_chunk", InsertBeforeImageData(qgf, MakeChunk("ZZZZ", {1, 2, 3}))},
        {"text_chunk_claims_1GiB", InsertBeforeImageData(qgf, textClaim)},
        // Flawed, but shown: the picture is whole.
        {"extra_compressed_data", WithExtraImageData(rgb, 1 << 20)},
        {"text_chunk_CRC_wrong", InsertBeforeImageData(qgf, badText)},
        {"bytes_after_IEND", afterEnd},
        // Valid, on unusual paths.
        {"image_data_in_7_byte_chunks", SplitImageData(qgf, 7, 0)},
        {"empty_IDAT_chunks_at_the_end", SplitImageData(qgf, 1 << 20, 3)},
        {"alpha_composed_with_gamma", WithGamma(EncodeQgf(alpha))},
        {"palette_with_gamma", WithGamma(EncodeQgf(PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 6, 6)))},
    };
}
