// PNG and QGF bytes made by the tests themselves, with libpng's writer, from pixel values
// the test chooses: any colour type, bit depth, size and interlace, with optional bKGD
// and tRNS chunks.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngImage {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    // Row by row, pixel by pixel, the samples in the file's own channel order (red, green,
    // blue, alpha; grey, alpha; or a palette index), each at the file's bit depth.
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;           // colour type 3
    std::vector<uint8_t> paletteAlpha;        // tRNS of a palette image
    std::optional<png_color_16> transparent;  // tRNS of a grey or RGB image
    std::optional<png_color_16> background;   // bKGD
};

int ChannelCount(int colorType);

// An image of the given kind whose samples vary over the whole range of the depth, and,
// for colour type 3, a palette of as many entries as the depth allows.
PngImage PatternImage(int colorType, int bitDepth, uint32_t width, uint32_t height,
                      bool interlaced = false);

// The PNG file; empty if libpng refused the image.
Bytes EncodePng(const PngImage& image);

// The QGF file of a PNG stream: "QueltGF", nine filler bytes, then the PNG from byte 16 on.
Bytes PngToQgf(const Bytes& png, uint8_t filler = 0);

inline Bytes EncodeQgf(const PngImage& image) {
    return PngToQgf(EncodePng(image));
}

// The CRC of a chunk, over its type and data, as PNG stores it.
uint32_t ChunkCrc(const uint8_t* typeAndData, size_t length);

// The offset of the first chunk of `type` in a PNG or QGF stream, or npos.
size_t FindChunk(const Bytes& stream, const char* type);

// Rewrites the width and height in the IHDR of a QGF stream, with a valid CRC.
void SetImageSize(Bytes& stream, uint32_t width, uint32_t height);

// Gives the IHDR of a QGF stream and every whole chunk after it the CRC of its type and
// data, as if the corrupted bytes had been written so; a chunk whose length runs past
// the end, and everything behind it, is left alone.
void RepairChunkCrcs(Bytes& qgf);
