// Writes the benchmark's images, each as PNG and as QGF: photo-like RGB pictures (smooth
// shapes at several scales with a little sensor noise, which keeps them about as hard to
// compress as photographs), a palette picture and an interlaced one. libpng's encoder
// gives these pictures the Avg filter on almost every row; many encoders choose Paeth for
// photographs, the dearest filter to undo, so one picture has it on every row.
//
// A second batch mixes the kinds of PNG a folder of downloads holds: palettes with and
// without transparency, 16-bit and 2-bit samples, alpha on a background, interlacing.
//
// Usage: make_images DIR [COPIES]  — COPIES: how many small files for each batch.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Layout {
    bool palette = false;
    bool interlaced = false;
    bool paethRows = false;  // every row filtered with Paeth, instead of libpng's choice
    // The kinds of the mixed batch.
    int colourType = -1;  // one of libpng's; -1: RGB, or the palette above
    int bitDepth = 8;
    bool transparency = false;  // tRNS: some palette entries, or one grey or RGB colour
    bool background = false;    // bKGD
};

uint16_t Luminance(const uint8_t* rgb) {
    return static_cast<uint16_t>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
}

// The picture's samples in the layout's own colour type and depth, big-endian at 16 bits.
std::vector<uint8_t> SamplesOf(const std::vector<uint8_t>& rgb, size_t pixels,
                               const Layout& layout) {
    const int type = layout.colourType;
    const int depth = layout.bitDepth;
    const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
    std::vector<uint16_t> values;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &rgb[i * 3];
        const uint16_t max = static_cast<uint16_t>((1u << depth) - 1);
        auto scaled = [&](uint16_t v8) { return static_cast<uint16_t>(v8 * max / 255); };
        if (grey) {
            values.push_back(scaled(Luminance(p)));
        } else {
            for (int c = 0; c < 3; ++c) {
                values.push_back(scaled(p[c]));
            }
        }
        if (alpha) {
            values.push_back(scaled(static_cast<uint16_t>(255 - p[1])));
        }
    }
    std::vector<uint8_t> packed;
    if (depth == 16) {
        for (uint16_t v : values) {
            packed.push_back(static_cast<uint8_t>(v >> 8));
            packed.push_back(static_cast<uint8_t>(v));
        }
    } else {
        packed = std::vector<uint8_t>(values.begin(), values.end());
    }
    return packed;
}

struct Picture {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> rgb;  // row by row, red, green, blue
};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth noise in [0, 1): random values on a lattice of `cell` pixels, blended smoothly.
double ValueNoise(double x, double y, double cell, uint32_t seed) {
    const double gx = x / cell;
    const double gy = y / cell;
    const auto x0 = static_cast<uint32_t>(gx);
    const auto y0 = static_cast<uint32_t>(gy);
    const double fx = gx - x0;
    const double fy = gy - y0;
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t dx, uint32_t dy) {
        return (Hash(x0 + dx, y0 + dy, seed) & 0xFFFF) / 65536.0;
    };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

Picture PhotoLike(uint32_t width, uint32_t height, uint32_t seed) {
    Picture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
    const double scale = width / 8.0;
    uint32_t noise = seed * 7919u + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double light = 0;
            double weight = 0.5;
            for (int octave = 0; octave < 5; ++octave) {
                light += weight * ValueNoise(x, y, scale / (1 << octave), seed + octave);
                weight /= 2;
            }
            const double hue = ValueNoise(x, y, scale * 1.5, seed + 17);
            const double tint[3] = {0.8 + 0.4 * hue, 0.9 + 0.1 * (1 - hue), 1.2 - 0.4 * hue};
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double grain = static_cast<int>((noise >> 24) % 9) - 4;
                const double value = 255 * light * tint[c] + grain;
                picture.rgb[(size_t{y} * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::fmin(255, std::fmax(0, value)));
            }
        }
    }
    return picture;
}

bool WritePng(const std::string& path, const Picture& picture, const Layout& layout) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    std::vector<uint8_t> indices;
    std::vector<png_bytep> rows(picture.height);
    if (setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(writer, file);
    const bool palette = layout.palette;
    const bool ownKind = layout.colourType >= 0 && !palette;
    const int type = palette   ? PNG_COLOR_TYPE_PALETTE
                     : ownKind ? layout.colourType
                               : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(writer, info, picture.width, picture.height, ownKind ? layout.bitDepth : 8, type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.paethRows) {
        png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    }
    const size_t pixels = size_t{picture.width} * picture.height;
    if (palette) {
        // 8 reds, 8 greens, 4 blues: the colours of a simple graphic.
        png_color colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = {static_cast<png_byte>((i >> 5) * 255 / 7),
                          static_cast<png_byte>(((i >> 2) & 7) * 255 / 7),
                          static_cast<png_byte>((i & 3) * 255 / 3)};
        }
        png_set_PLTE(writer, info, colours, 256);
        if (layout.transparency) {
            png_byte alphas[16];
            for (int i = 0; i < 16; ++i) {
                alphas[i] = static_cast<png_byte>(i * 17);
            }
            png_set_tRNS(writer, info, alphas, 16, nullptr);
        }
        indices.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = &picture.rgb[i * 3];
            indices[i] = static_cast<uint8_t>((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
        }
    }
    std::vector<uint8_t> samples;
    if (ownKind) {
        samples = SamplesOf(picture.rgb, pixels, layout);
        if (layout.transparency) {
            png_color_16 colour = {0, 40, 80, 120, 0};
            colour.gray = static_cast<png_uint_16>(layout.bitDepth < 8 ? 1 : 40);
            png_set_tRNS(writer, info, nullptr, 0, &colour);
        }
    }
    if (layout.background) {
        png_color_16 colour = {1, 30, 60, 90, 1};
        png_set_bKGD(writer, info, &colour);
    }
    // Packed below 8 bits: the writer packs the samples it is given one a byte.
    if (ownKind && layout.bitDepth < 8) {
        png_set_packing(writer);
    }
    const uint8_t* base = palette ? indices.data() : ownKind ? samples.data() : picture.rgb.data();
    const size_t rowBytes = palette   ? picture.width
                            : ownKind ? samples.size() / picture.height
                                      : size_t{picture.width} * 3;
    for (uint32_t y = 0; y < picture.height; ++y) {
        rows[y] = const_cast<png_bytep>(base + y * rowBytes);
    }
    png_write_info(writer, info);
    if (layout.interlaced) {
        png_set_interlace_handling(writer);
    }
    png_write_image(writer, rows.data());
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return std::fclose(file) == 0;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return bytes;
    }
    uint8_t buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(in);
    return bytes;
}

// The QGF file of a PNG file: "QueltGF", nine zero bytes, the PNG from byte 16 on.
bool WriteQgf(const std::string& pngPath, const std::string& qgfPath) {
    const std::vector<uint8_t> bytes = ReadAll(pngPath);
    const uint8_t header[16] = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};
    FILE* out = std::fopen(qgfPath.c_str(), "wb");
    if (out == nullptr || bytes.size() < 16) {
        return false;
    }
    std::fwrite(header, 1, 16, out);
    std::fwrite(bytes.data() + 16, 1, bytes.size() - 16, out);
    return std::fclose(out) == 0;
}

bool Copy(const std::string& from, const std::string& to) {
    const std::vector<uint8_t> bytes = ReadAll(from);
    FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    return std::fclose(out) == 0 && !bytes.empty();
}

bool Make(const std::string& directory, const std::string& name, const Picture& picture,
          const Layout& layout = {}) {
    const std::string png = directory + "/" + name + ".png";
    const std::string qgf = directory + "/" + name + ".QGF";
    if (!WritePng(png, picture, layout) || !WriteQgf(png, qgf)) {
        std::fprintf(stderr, "make_images: cannot write %s\n", png.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf(
            "Usage: make_images DIR [COPIES]\n"
            "Writes photo-like benchmark images into DIR as PNG and QGF files: photo\n"
            "(1920x1080), large (4000x3000), paeth (1920x1080, every row filtered with\n"
            "Paeth), palette (1024x768, 8 bits), interlaced (1366x768, Adam7), and\n"
            "COPIES files batch/NNN for the runs with several workers (800x600; 200\n"
            "unless given), and as many of mixed kinds, mixed/NNN. DIR, DIR/batch and\n"
            "DIR/mixed must exist.\n");
        return argc < 2 ? 2 : 0;
    }
    const std::string directory = argv[1];
    const int copies = argc > 2 ? std::atoi(argv[2]) : 200;
    const Picture photo = PhotoLike(1920, 1080, 1);
    bool ok = Make(directory, "photo", photo);
    ok = ok && Make(directory, "large", PhotoLike(4000, 3000, 2));
    ok = ok && Make(directory, "paeth", PhotoLike(1920, 1080, 5), {.paethRows = true});
    ok = ok && Make(directory, "palette", PhotoLike(1024, 768, 3), {.palette = true});
    ok = ok && Make(directory, "interlaced", PhotoLike(1366, 768, 4), {.interlaced = true});
    // Ten different pictures, each copied to every tenth file: enough that no two
    // neighbours in the batch are alike, without encoding every copy.
    for (int i = 0; ok && i < copies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "batch/%03d", i);
        if (i < 10) {
            ok = Make(directory, name, PhotoLike(800, 600, 100 + i));
            continue;
        }
        char original[32];
        std::snprintf(original, sizeof original, "batch/%03d", i % 10);
        for (const char* extension : {".png", ".QGF"}) {
            ok = ok &&
                 Copy(directory + "/" + original + extension, directory + "/" + name + extension);
        }
    }
    // The mixed batch: ten kinds, each copied to every tenth file.
    const Layout kinds[10] = {
        {},
        {.palette = true},
        {.palette = true, .transparency = true},
        {.colourType = PNG_COLOR_TYPE_RGB_ALPHA, .background = true},
        {.colourType = PNG_COLOR_TYPE_RGB, .bitDepth = 16},
        {.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2},
        {.interlaced = true},
        {.colourType = PNG_COLOR_TYPE_GRAY, .transparency = true, .background = true},
        {.colourType = PNG_COLOR_TYPE_GRAY_ALPHA},
        {.paethRows = true},
    };
    for (int i = 0; ok && i < copies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "mixed/%03d", i);
        if (i < 10) {
            ok = Make(directory, name, PhotoLike(800, 600, 200 + i), kinds[i]);
            continue;
        }
        char original[32];
        std::snprintf(original, sizeof original, "mixed/%03d", i % 10);
        for (const char* extension : {".png", ".QGF"}) {
            ok = ok &&
                 Copy(directory + "/" + original + extension, directory + "/" + name + extension);
        }
    }
    return ok ? 0 : 1;
}
