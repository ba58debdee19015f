// The fair floor of a converter that must leave a durable file: the work that no program
// turning this PNG into a BMP on disk can leave out, and nothing else. It reads the file,
// inflates its image data (the same IDAT bytes, the Adler-32 checked) with zlib or with
// ISA-L into one block of the whole inflated picture, backed with memory before it is
// written as qgf backs its surface, writes a BMP of the size qgf writes (its headers and
// rows of qgf's stride) into a new file beside the target, flushes it, renames it over the
// target and flushes the folder, as qgf does with its output. No unfiltering, no byte
// swap, no row order: the bytes written are the block's, as many as qgf's.
//
// Usage: fair_floor zlib|isal FILE.png OUTPUT.bmp
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef AQ_FLOOR_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

// Linux 5.14 and later; the floor takes page faults instead where it is not there.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct Span {
    const uint8_t* data;
    uint32_t size;
};

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// A block of pages backed before they are written, as the loader's blocks are.
uint8_t* BackedBlock(size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    madvise(block, size, MADV_POPULATE_WRITE);
    return static_cast<uint8_t*>(block);
}

bool ReadAll(const char* path, std::vector<uint8_t>& bytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    bytes.resize(end > 0 ? static_cast<size_t>(end) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return !bytes.empty() && done == bytes.size();
}

// The IHDR's width and height, and the IDAT chunks' contents in their order; false for
// anything but a plain 8-bit RGB picture without interlacing, the kind it is measured on.
bool SplitPng(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height,
              std::vector<Span>& data) {
    if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        return false;
    }
    for (size_t at = 8; file.size() - at >= 12;) {
        const uint32_t length = BigEndian32(&file[at]);
        if (file.size() - at - 12 < length) {
            return false;
        }
        const uint8_t* type = &file[at + 4];
        const uint8_t* content = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            if (content[8] != 8 || content[9] != 2 || content[12] != 0) {
                return false;
            }
            width = BigEndian32(content);
            height = BigEndian32(content + 4);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            data.push_back({content, length});
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return width != 0 && !data.empty();
        }
        at += 12 + size_t{length};
    }
    return false;
}

// The bytes inflated, or -1 for a broken stream or a wrong checksum.
int64_t InflateWithZlib(const std::vector<Span>& data, uint8_t* out, size_t size) {
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) {
        return -1;
    }
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(size);
    int status = Z_OK;
    for (size_t next = 0; status == Z_OK;) {
        if (stream.avail_in == 0) {
            if (next == data.size()) {
                break;
            }
            stream.next_in = const_cast<Bytef*>(data[next].data);
            stream.avail_in = data[next].size;
            ++next;
        }
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const int64_t total = static_cast<int64_t>(stream.total_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END ? total : -1;
}

int64_t InflateWithIsal(const std::vector<Span>& data, uint8_t* out, size_t size) {
#ifdef AQ_FLOOR_ISAL
    static inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;  // the zlib header read and the Adler-32 checked
    state.next_out = out;
    state.avail_out = static_cast<uint32_t>(size);
    for (size_t next = 0; state.block_state != ISAL_BLOCK_FINISH;) {
        if (state.avail_in == 0) {
            if (next == data.size()) {
                return -1;
            }
            state.next_in = const_cast<uint8_t*>(data[next].data);
            state.avail_in = data[next].size;
            ++next;
        }
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            return -1;
        }
    }
    return state.total_out;
#else
    (void)data;
    (void)out;
    (void)size;
    std::fprintf(stderr, "fair_floor: built without ISA-L\n");
    return -1;
#endif
}

void PutLittle32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// What qgf writes for a 24-bit picture: the file header, the 40-byte header, the rows.
void BmpHeaders(uint8_t* headers, uint32_t width, uint32_t height, uint32_t pixelBytes) {
    std::memset(headers, 0, 54);
    headers[0] = 'B';
    headers[1] = 'M';
    PutLittle32(headers + 2, 54 + pixelBytes);
    PutLittle32(headers + 10, 54);
    PutLittle32(headers + 14, 40);
    PutLittle32(headers + 18, width);
    PutLittle32(headers + 22, height);
    headers[26] = 1;
    headers[28] = 24;
    PutLittle32(headers + 34, pixelBytes);
}

// A new file beside `target`, flushed, renamed over it, and the folder flushed.
bool WriteDurably(const std::string& target, const uint8_t* headers, const uint8_t* pixels,
                  size_t pixelBytes) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string temporary = folder + "/.floor-" + std::to_string(getpid()) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, headers, 54) == 54;
    for (size_t done = 0; ok && done < pixelBytes;) {
        const ssize_t wrote = write(fd, pixels + done, pixelBytes - done);
        ok = wrote > 0;
        done += ok ? static_cast<size_t>(wrote) : 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) {
        close(dir);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "zlib") != 0 && std::strcmp(argv[1], "isal") != 0)) {
        std::fprintf(stderr,
                     "Usage: fair_floor zlib|isal FILE.png OUTPUT.bmp\n"
                     "Reads an 8-bit RGB PNG, inflates its image data with zlib or ISA-L into a\n"
                     "block of the whole picture, writes a BMP of its size beside OUTPUT.bmp,\n"
                     "flushes it, renames it over OUTPUT.bmp and flushes the folder.\n");
        return 2;
    }
    std::vector<uint8_t> file;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Span> data;
    if (!ReadAll(argv[2], file) || !SplitPng(file, width, height, data)) {
        std::fprintf(stderr, "fair_floor: %s: not an 8-bit RGB PNG that can be read\n", argv[2]);
        return 1;
    }
    const uint64_t inflated = uint64_t{height} * (uint64_t{width} * 3 + 1);
    const uint64_t stride = (uint64_t{width} * 3 + 3) / 4 * 4;
    const uint64_t pixelBytes = stride * height;
    const size_t blockBytes = static_cast<size_t>(inflated > pixelBytes ? inflated : pixelBytes);
    uint8_t* block = BackedBlock(blockBytes);
    if (block == nullptr) {
        std::fprintf(stderr, "fair_floor: no memory for the picture\n");
        return 1;
    }
    const bool isal = std::strcmp(argv[1], "isal") == 0;
    const int64_t got =
        isal ? InflateWithIsal(data, block, blockBytes) : InflateWithZlib(data, block, blockBytes);
    if (got != static_cast<int64_t>(inflated)) {
        std::fprintf(stderr, "fair_floor: %s: the image data do not inflate to its size\n",
                     argv[2]);
        return 1;
    }
    uint8_t headers[54];
    BmpHeaders(headers, width, height, static_cast<uint32_t>(pixelBytes));
    if (!WriteDurably(argv[3], headers, block, static_cast<size_t>(pixelBytes))) {
        std::perror("fair_floor: writing the output");
        return 1;
    }
    munmap(block, blockBytes);
    return 0;
}
