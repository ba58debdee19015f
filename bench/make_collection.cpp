// Writes the collection of the benchmark of qgf over many files: COUNT small photo-like
// pictures, each side from 64 to 256 pixels, spread over FOLDERS folders, once as QGF under
// DIR/qgf/ and once as the same PNG under DIR/png/ (for the programs that read no QGF):
// DIR/qgf/d042/img_04213.QGF and DIR/png/d042/img_04213.png. The names are unique over the
// whole tree, so that one run can take them all on its command line into one folder. The
// sizes and pictures come from a fixed seed: every machine makes the same files.
//
// Usage: make_collection DIR [COUNT [FOLDERS]]   (10000 files in 100 folders unless given)
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Smooth shapes and a little noise, about as hard to compress as a small photograph.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    uint32_t noise = seed * 2654435761u + 1;
    const int cx = static_cast<int>(Next(noise) % width);
    const int cy = static_cast<int>(Next(noise) % height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const int dx = static_cast<int>(x) - cx;
            const int dy = static_cast<int>(y) - cy;
            const int ring = (dx * dx + dy * dy) / 64;
            uint8_t* pixel = &rgb[(size_t{y} * width + x) * 3];
            pixel[0] = static_cast<uint8_t>((x * 255 / width + ring + Next(noise) % 9) & 0xFF);
            pixel[1] = static_cast<uint8_t>((y * 255 / height + 2 * ring + Next(noise) % 9) & 0xFF);
            pixel[2] = static_cast<uint8_t>((seed * 37 + ring * 3 + Next(noise) % 9) & 0xFF);
        }
    }
    return rgb;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    bool ok = writer != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(writer)) == 0) {
        png_init_io(writer, file);
        png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(writer, info);
        for (uint32_t y = 0; y < height; ++y) {
            png_write_row(writer, &rgb[size_t{y} * width * 3]);
        }
        png_write_end(writer, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&writer, &info);
    return std::fclose(file) == 0 && ok;
}

// The QGF file of the PNG file: "QueltGF", nine zero bytes, then the PNG from byte 16 on.
bool WriteQgf(const std::string& png, const std::string& qgf) {
    FILE* in = std::fopen(png.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(in);
    if (bytes.size() < 16) {
        return false;
    }
    std::memset(bytes.data(), 0, 16);
    std::memcpy(bytes.data(), "QueltGF", 7);
    FILE* out = std::fopen(qgf.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: make_collection DIR [COUNT [FOLDERS]]\n"
            "Writes COUNT (10000) photo-like pictures of 64 to 256 pixels a side in FOLDERS\n"
            "(100) folders, as DIR/qgf/dNNN/img_NNNNN.QGF and as the same PNG under DIR/png/.\n");
        return argc < 2 ? 2 : 0;
    }
    const std::string directory = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int folders = argc > 3 ? std::atoi(argv[3]) : 100;
    if (count < 1 || folders < 1) {
        std::fprintf(stderr, "make_collection: COUNT and FOLDERS must be positive\n");
        return 2;
    }
    for (const char* kind : {"/qgf", "/png"}) {
        mkdir((directory + kind).c_str(), 0755);
        for (int folder = 0; folder < folders; ++folder) {
            char name[32];
            std::snprintf(name, sizeof name, "/d%03d", folder);
            mkdir((directory + kind + name).c_str(), 0755);
        }
    }
    uint32_t sizes = 12345;
    for (int i = 0; i < count; ++i) {
        const uint32_t width = 64 + Next(sizes) % 193;
        const uint32_t height = 64 + Next(sizes) % 193;
        char name[48];
        std::snprintf(name, sizeof name, "/d%03d/img_%05d", i % folders, i);
        const std::string png = directory + "/png" + name + ".png";
        const std::string qgf = directory + "/qgf" + name + ".QGF";
        if (!WritePng(png, width, height, Picture(width, height, static_cast<uint32_t>(i))) ||
            !WriteQgf(png, qgf)) {
            std::fprintf(stderr, "make_collection: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
