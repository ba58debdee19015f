/*
 * Feeds a compressed stream to the inflater passed in and records how the decode ends.
 * ReadImageData sets up a Reader; its Read starts the inflater, has ReadData fill one row after
 * another, and then drains the stream if its end has not been seen. ReadData keeps its place in
 * the stream and the chunk between calls, so rows and chunks need not line up. An error ends the
 * reading and costs the rows, while warnings only add up.
 */
#include "tests/support/image_data_reader.h"

#include <algorithm>

namespace {

// libpng's own reading size (PNG_IDAT_READ_SIZE) and scratch buffer (PNG_INFLATE_BUF_SIZE).
constexpr size_t kReadSize = 8192;
constexpr size_t kScratchSize = 1024;

// png_zstream_error: zlib's message, or libpng's words for a code without one.
std::string MessageOf(const z_stream& stream, int status) {
    // The inflater's own message comes first, so two inflaters that fail with the same code can
    // still differ here.
    if (stream.msg != nullptr) {
        return stream.msg;
    }
    switch (status) {
        case Z_STREAM_END:
            return "unexpected end of LZ stream";
        case Z_NEED_DICT:
            return "missing LZ dictionary";
        case Z_STREAM_ERROR:
            return "bad parameters to zlib";
        case Z_DATA_ERROR:
            return "damaged LZ stream";
        case Z_MEM_ERROR:
            return "insufficient memory";
        case Z_BUF_ERROR:
            return "truncated";
        case Z_VERSION_ERROR:
            return "unsupported zlib version";
        default:
            return "unexpected zlib return code";
    }
}

// Holds its arguments by reference, so they must outlive it.
struct Reader {
    const InflateCalls& calls;
    const Bytes& stream;
    const ImageDataReading& how;
    z_stream zstream;
    Bytes buffer;      // one buffer, read into again and again
    size_t next;       // the stream's next byte to read
    size_t chunkLeft;  // of the current chunk, not yet read
    bool ended;
    ImageDataOutcome outcome;

    // png_read_IDAT_data: false when the decode ends with an error.
    bool ReadData(uint8_t* output, size_t wanted) {
        zstream.next_out = output;
        zstream.avail_out = 0;
        // No output means the draining pass, where `left` counts the surplus bytes produced
        // instead of the bytes still wanted.
        size_t left = output != nullptr ? wanted : 0;
        do {
            uint8_t scratch[kScratchSize];
            if (zstream.avail_in == 0) {
                if (chunkLeft == 0) {
                    // This is an error in the draining pass too: a stream that lacks only its
                    // checksum can fail here after the last row was filled.
                    if (next == stream.size()) {
                        outcome.error = "Not enough image data";
                        return false;
                    }
                    chunkLeft = std::min(how.chunkBytes, stream.size() - next);
                }
                // A chunk of 20000 bytes is read as 8192, 8192 and 3616; a read never crosses into
                // the next chunk.
                const size_t part = std::min(kReadSize, chunkLeft);
                std::copy(stream.begin() + next, stream.begin() + next + part, buffer.begin());
                next += part;
                chunkLeft -= part;
                zstream.next_in = buffer.data();
                zstream.avail_in = static_cast<uInt>(part);
            }
            if (output != nullptr) {
                zstream.avail_out = static_cast<uInt>(left);
                left = 0;
            } else {
                zstream.next_out = scratch;
                zstream.avail_out = sizeof scratch;
            }
            const int status = calls.inflate(&zstream, Z_NO_FLUSH);
            // For a row, the space not filled is still wanted: 60 bytes written of 100 leave 40
            // for the next round, with next_out already moved on. For the drain, the bytes written
            // are added up.
            left += output != nullptr ? zstream.avail_out : sizeof scratch - zstream.avail_out;
            zstream.avail_out = 0;
            if (status == Z_STREAM_END) {
                zstream.next_out = nullptr;
                ended = true;
                if (zstream.avail_in > 0 || chunkLeft > 0) {
                    outcome.warnings.push_back("Extra compressed data");
                }
                break;
            }
            if (status != Z_OK) {
                // The same failure is fatal while a row is still wanted and only a warning once
                // the rows are whole.
                if (output != nullptr) {
                    outcome.error = MessageOf(zstream, status);
                    return false;
                }
                outcome.warnings.push_back(MessageOf(zstream, status));
                return true;
            }
        } while (left > 0);
        if (left > 0) {
            if (output != nullptr) {
                outcome.error = "Not enough image data";
                return false;
            }
            outcome.warnings.push_back("Too much image data");
        }
        return true;
    }

    void Read() {
        // Window bits of 0 take the window size from the stream's zlib header.
        const int status = calls.init2(&zstream, 0, ZLIB_VERSION, sizeof zstream);
        if (status != Z_OK) {
            outcome.error = MessageOf(zstream, status);
            return;
        }
        if (!how.checksum) {
            // Must follow init2, which creates the state that this changes.
            calls.validate(&zstream, 0);
        }
        outcome.rows.assign(how.imageBytes, 0);
        bool whole = true;
        for (size_t at = 0; whole && at < how.imageBytes; at += how.rowBytes) {
            // The last row may be shorter: 250 bytes in rows of 100 are asked for as 100, 100 and
            // 50.
            whole = ReadData(outcome.rows.data() + at, std::min(how.rowBytes, how.imageBytes - at));
        }
        if (whole && !ended) {
            ReadData(nullptr, 0);
        }
        // A failed row ends the loop instead of returning, so the inflater is released after
        // errors too.
        calls.end(&zstream);
    }
};

}  // namespace

ImageDataOutcome ReadImageData(const InflateCalls& calls, const Bytes& stream,
                               const ImageDataReading& how) {
    // The values follow the order of Reader's fields, so a field added there needs its place here.
    Reader reader{calls, stream, how, {}, Bytes(kReadSize), 0, 0, false, {}};
    reader.Read();
    if (!reader.outcome.error.empty()) {
        reader.outcome.rows.clear();  // a decode that failed shows no rows
    }
    return reader.outcome;
}

// Gives, for example, "whole; warning: Extra compressed data; 110 bytes of rows".
std::string Described(const ImageDataOutcome& outcome) {
    std::string text = outcome.error.empty() ? "whole" : "error: " + outcome.error;
    for (const std::string& warning : outcome.warnings) {
        text += "; warning: " + warning;
    }
    return text + "; " + std::to_string(outcome.rows.size()) + " bytes of rows";
}
