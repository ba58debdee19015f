// The floor of any PNG decode: reading the file and inflating its image data, and nothing
// else (no unfiltering, no byte swap, no surface, no output file). The file is read into
// one buffer, and zlib is fed the IDAT chunks from there in their order and inflates them
// into one reused buffer of a row's size, as a decoder asks for a row at a time, so the
// output costs no page faults; the inflated size is checked against the one the header
// promises, so a short stream cannot pass for a fast one.
//
// Usage: inflate_only [--no-check] FILE.png...
// --no-check: zlib does not compute the Adler-32 checksum of the inflated data (the
// cheapest a decoder could be); without it the checksum is computed and verified, as a
// decoder does by default.
// Prints the seconds spent inflating all the files, the file reads left out.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/timing.h"

namespace {

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

struct Span {
    const uint8_t* data;
    uint32_t size;
};

// The whole file in one buffer, left uninitialised before the read as a loader's is.
std::unique_ptr<uint8_t[]> ReadAll(const char* path, size_t& size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    size = end > 0 ? static_cast<size_t>(end) : 0;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, bytes.get() + done, size - done, static_cast<off_t>(done));
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return size > 0 && done == size ? std::move(bytes) : nullptr;
}

// The header and the image data of a PNG file: the IDAT chunks' contents in their order.
bool SplitPng(const uint8_t* file, size_t size, Header& header, std::vector<Span>& data) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(file, kSignature, 8) != 0) {
        return false;
    }
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = BigEndian32(file + at);
        if (size - at - 12 < length) {
            return false;
        }
        const uint8_t* type = file + at + 4;
        const uint8_t* content = file + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            header = {BigEndian32(content), BigEndian32(content + 4), content[8], content[9],
                      content[12]};
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            data.push_back({content, length});
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return header.width != 0 && !data.empty();
        }
        at += 12 + size_t{length};
    }
    return false;
}

// Bytes of one filtered row of `width` pixels: the filter byte and the packed samples.
uint64_t FilteredRowBytes(const Header& header, uint64_t width) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = header.colourType <= 6 ? kChannels[header.colourType] : 0;
    return width == 0 ? 0 : 1 + (width * channels * header.bitDepth + 7) / 8;
}

// What the image data inflate to: every row of every interlace pass, filtered.
uint64_t InflatedSize(const Header& header) {
    if (header.interlace == 0) {
        return header.height * FilteredRowBytes(header, header.width);
    }
    static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
    static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t columns = (header.width + kStepX[pass] - 1 - kStartX[pass]) / kStepX[pass];
        const uint64_t rows = (header.height + kStepY[pass] - 1 - kStartY[pass]) / kStepY[pass];
        total += rows * FilteredRowBytes(header, columns);
    }
    return total;
}

// Inflates the whole stream into `row`, over and over; the number of bytes it gave, or
// -1 when the stream is broken (a wrong checksum included, when it is checked).
int64_t InflateStream(const std::vector<Span>& data, std::vector<uint8_t>& row, bool check) {
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) {
        return -1;
    }
    if (!check) {
        inflateValidate(&stream, 0);
    }
    int64_t total = 0;
    int status = Z_OK;
    size_t next = 0;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && next < data.size()) {
            stream.next_in = const_cast<Bytef*>(data[next].data);
            stream.avail_in = data[next].size;
            ++next;
        }
        stream.next_out = row.data();
        stream.avail_out = static_cast<uInt>(row.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += static_cast<int64_t>(row.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? total : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool check = true;
    if (argc > 1 && std::strcmp(argv[1], "--no-check") == 0) {
        check = false;
        first = 2;
    }
    if (first >= argc || std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: inflate_only [--no-check] FILE.png...\n"
            "Reads each PNG file and inflates its IDAT data, chunk after chunk, into a buffer of\n"
            "one row, checking the size. --no-check leaves out the Adler-32 checksum.\n"
            "Prints the seconds spent inflating, the reads left out.\n");
        return first >= argc ? 2 : 0;
    }
    double inflating = 0;
    for (int i = first; i < argc; ++i) {
        size_t size = 0;
        const std::unique_ptr<uint8_t[]> file = ReadAll(argv[i], size);
        std::vector<Span> data;
        Header header;
        if (file == nullptr || !SplitPng(file.get(), size, header, data)) {
            std::fprintf(stderr, "inflate_only: %s: not a PNG file that can be read\n", argv[i]);
            return 1;
        }
        std::vector<uint8_t> row(FilteredRowBytes(header, header.width));
        const double start = NowSeconds();
        const int64_t inflated = InflateStream(data, row, check);
        inflating += NowSeconds() - start;
        if (inflated < 0 || static_cast<uint64_t>(inflated) != InflatedSize(header)) {
            std::fprintf(stderr, "inflate_only: %s: the image data do not inflate to its size\n",
                         argv[i]);
            return 1;
        }
    }
    std::printf("%.6f\n", inflating);
    return 0;
}
