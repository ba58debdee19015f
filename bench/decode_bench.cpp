// LoadGraphic against the limit it can reach: a plain libpng decode of the same bytes
// into a BGR buffer, read from memory after one read of the file, with the same libpng
// and, as the loader, every checksum checked (libpng's defaults). The two run in turns,
// each first every other round, so that both see the same machine, and the medians are
// compared. The allocator's thresholds are held where a new process has them, so that
// both sides map their large blocks afresh each round, as a single run of either does.
//
// Usage: decode_bench RUNS NAME.QGF NAME.png [NAME.QGF NAME.png ...]
// RUNS is the least number of rounds; a small image gets as many as fill about a second
// for each side, so that its median is as steady as a large one's.
// Prints one line per image: name, median seconds of each, and the median of the ratios of
// the rounds' pairs.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/allocator_thresholds.h"
#include "bench/timing.h"
#include "files/load_graphic.h"
#include "surface/surface.h"

namespace {

struct Memory {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void ReadMemory(png_structp decoder, png_bytep destination, size_t length) {
    auto* memory = static_cast<Memory*>(png_get_io_ptr(decoder));
    if (memory->size - memory->offset < length) {
        png_error(decoder, "Read Error");
    }
    std::memcpy(destination, memory->data + memory->offset, length);
    memory->offset += length;
}

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        bytes.clear();
    }
    std::fclose(file);
    return bytes;
}

// The plain decode: the file read into memory, then RGB (palettes expanded) in blue-green-red
// order, every interlace pass, into one buffer of rows of width x 3 bytes. Returns the
// buffer for the caller to free outside the timing.
uint8_t* PlainDecode(const char* path) {
    const std::vector<uint8_t> file = ReadFile(path);
    Memory memory = {file.data(), file.size(), 0};
    png_structp decoder = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(decoder);
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(decoder)) != 0) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        std::free(rows);
        std::free(pixels);
        return nullptr;
    }
    png_set_read_fn(decoder, &memory, ReadMemory);
    png_read_info(decoder, info);
    const png_uint_32 width = png_get_image_width(decoder, info);
    const png_uint_32 height = png_get_image_height(decoder, info);
    if (png_get_color_type(decoder, info) == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(decoder);
    }
    png_set_bgr(decoder);
    png_set_interlace_handling(decoder);
    png_read_update_info(decoder, info);
    const size_t rowBytes = size_t{width} * 3;
    pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels + y * rowBytes;
    }
    png_read_image(decoder, rows);
    png_read_end(decoder, info);
    png_destroy_read_struct(&decoder, &info, nullptr);
    std::free(rows);
    return pixels;
}

void EmptySurface() {
    ZBfree(nullptr, &Surface);
    Surface.bitsPerPixel = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "Usage: decode_bench RUNS NAME.QGF NAME.png [...]\n");
        return 2;
    }
    HoldAllocatorThresholds();
    const int leastRuns = std::atoi(argv[1]);
    for (int image = 2; image + 1 < argc; image += 2) {
        std::vector<double> loader;
        std::vector<double> plain;
        std::vector<double> ratios;  // of each round's pair, which a slow drift cannot skew
        int runs = leastRuns;
        for (int run = 0; run <= runs; ++run) {
            double loadTime = 0;
            double plainTime = 0;
            int loaded = 0;
            uint8_t* pixels = nullptr;
            // Whichever goes second runs while the other's image is still held, in either order.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + run) % 2 == 0) {
                    // Released before the clock starts, as the plain buffer is after it stops.
                    EmptySurface();
                    const double start = NowSeconds();
                    loaded = LoadGraphic(nullptr, &Surface, argv[image], 1);
                    loadTime = NowSeconds() - start;
                } else {
                    const double start = NowSeconds();
                    pixels = PlainDecode(argv[image + 1]);
                    plainTime = NowSeconds() - start;
                }
            }
            std::free(pixels);
            if (loaded != 1 || pixels == nullptr) {
                std::fprintf(stderr, "decode_bench: %s did not decode\n", argv[image]);
                return 1;
            }
            if (run == 0) {  // the first round only warms the caches, and sets the count
                runs = std::max(leastRuns, static_cast<int>(1.0 / loadTime));
            } else {
                loader.push_back(loadTime);
                plain.push_back(plainTime);
                ratios.push_back(loadTime / plainTime);
            }
        }
        const double a = Median(loader);
        const double b = Median(plain);
        std::printf("%s %.6f %.6f %.4f\n", argv[image], a, b, Median(ratios));
    }
    EmptySurface();
    return 0;
}
