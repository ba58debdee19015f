// Writes the fuzz targets' seed files into a directory: a small valid QGF file of every
// colour type and depth, interlaced or not, with and without bKGD and tRNS, and a few
// with the chunks that change how a picture is decoded (gamma, several IDAT chunks).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"

namespace {

void PutBig32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
    }
}

Bytes Chunk(const char* type, const Bytes& data) {
    Bytes typeAndData(type, type + 4);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    Bytes chunk;
    PutBig32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), typeAndData.begin(), typeAndData.end());
    PutBig32(chunk, ChunkCrc(typeAndData.data(), typeAndData.size()));
    return chunk;
}

Bytes InsertBeforeImageData(Bytes qgf, const Bytes& chunk) {
    const size_t at = FindChunk(qgf, "IDAT");
    qgf.insert(qgf.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return qgf;
}

// The image data cut into two chunks, as encoders with small buffers write it.
Bytes SplitImageData(const Bytes& qgf) {
    const size_t at = FindChunk(qgf, "IDAT");
    const uint32_t length =
        (qgf[at] << 24) | (qgf[at + 1] << 16) | (qgf[at + 2] << 8) | qgf[at + 3];
    const Bytes data(qgf.begin() + at + 8, qgf.begin() + at + 8 + length);
    const Bytes first(data.begin(), data.begin() + length / 2);
    const Bytes second(data.begin() + length / 2, data.end());
    Bytes out(qgf.begin(), qgf.begin() + at);
    for (const Bytes& part : {Chunk("IDAT", first), Chunk("IDAT", second)}) {
        out.insert(out.end(), part.begin(), part.end());
    }
    out.insert(out.end(), qgf.begin() + at + 12 + length, qgf.end());
    return out;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(
            "usage: make_seeds DIRECTORY\n"
            "Writes the fuzz seeds, small valid QGF files of every kind, into DIRECTORY\n"
            "(created if missing).\n",
            argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    int written = 0;
    auto write = [&](const std::string& name, const Bytes& bytes) {
        if (!Write(dir + "/" + name + ".qgf", bytes)) {
            std::fprintf(stderr, "cannot write %s/%s.qgf\n", dir.c_str(), name.c_str());
            std::exit(1);
        }
        ++written;
    };
    // Filler 1 asks the harness to repair the CRCs of the mutated file (fuzz_input.h).
    const uint8_t repair = 1;
    for (const NamedImage& kind : EveryKind()) {
        write(kind.name, PngToQgf(EncodePng(kind.image), repair));
    }
    const Bytes rgb = PngToQgf(EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4)), repair);
    write("rgb_crc_kept", PngToQgf(EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4)), 0));
    write("rgb_two_idat", SplitImageData(rgb));
    write("rgb_gAMA", InsertBeforeImageData(rgb, Chunk("gAMA", {0, 0, 0xB1, 0x8F})));
    write("rgb_sRGB", InsertBeforeImageData(rgb, Chunk("sRGB", {0})));
    write("rgb_sBIT", InsertBeforeImageData(rgb, Chunk("sBIT", {5, 6, 5})));
    write("rgb_tEXt", InsertBeforeImageData(rgb, Chunk("tEXt", {'a', 0, 'b'})));
    PngImage alpha = PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 3);
    alpha.background = png_color_16{0, 10, 200, 30, 0};
    const Bytes composed = PngToQgf(EncodePng(alpha), repair);
    write("rgba_bKGD_gAMA", InsertBeforeImageData(composed, Chunk("gAMA", {0, 1, 0x86, 0xA0})));
    std::printf("%d seeds written to %s\n", written, dir.c_str());
    return 0;
}
