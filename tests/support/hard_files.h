// QGF files that are hard to read right: broken ones that no program may show, flawed ones
// that the viewer still shows (with a warning), and valid ones that take unusual paths
// through the decoder. Each is a variant of a small file of the kinds table.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/png_fixture.h"

struct HardFile {
    std::string name;  // letters, digits and underscores only
    Bytes bytes;
};

inline void PrintTo(const HardFile& file, std::ostream* os) {
    *os << file.name;
}

std::vector<HardFile> HardFiles();

// The QGF file of `image` whose compressed image data goes on, after the picture's own
// rows, with `extraZeros` bytes of zeros, in one IDAT chunk: a flaw the decoder warns of
// once the picture is whole. Zeros compress about a thousandfold, so a few megabytes of
// file hold gigabytes of them; they are written as one compressed megabyte repeated.
Bytes WithExtraImageData(const PngImage& image, uint64_t extraZeros);

// A black picture of any size, colour type and depth (bytes of zeros, each row unfiltered),
// made without holding its rows: a few kilobytes of file for every megabyte of its image
// data, as in a decompression bomb.
Bytes BlackQgf(uint32_t width, uint32_t height, int bitDepth, int colorType);

// The chunk as a PNG stream holds it: length, type, data and CRC.
Bytes MakeChunk(const char* type, const Bytes& data);

// The stream with the chunk inserted before its first IDAT chunk.
Bytes InsertBeforeImageData(const Bytes& qgf, const Bytes& chunk);
