// The one image the viewer shows: a bitmap with directly addressable pixels, kept selected
// in a memory context so that drawing needs a single copy, with the header and colour
// table that describe it and the path and frame numbers of the file it came from.
#pragma once

#include <cstdint>

#include "port/platform.h"

inline constexpr int kPathSize = 1040;

struct ZBsurface {
    int32_t bitsPerPixel;  // 0: empty, and no other field is to be used
    int32_t orientation;   // -1: row 0 of the pixel memory is the top row; +1: the bottom row
    int32_t width;
    int32_t height;  // positive whatever the row order
    DrawingContext memoryDC;
    BitmapHandle dibSection;
    BitmapHandle previousBitmap;
    PaletteHandle palette;  // 4- and 8-bit surfaces only
    char path[kPathSize];
    int32_t frameCount;
    int32_t frameIndex;
    BitmapInfoHeader header;
    RgbQuad colorTable[256];
    uint8_t* pixels;
};

extern ZBsurface Surface;

// Releases the surface's image and makes a new bitmap of the given size, depth and row
// order. 1 on success; 0 after a failure shown in a box, leaving the surface empty.
int ZBmake(WindowHandle window, ZBsurface* surface, int32_t width, int32_t height,
           int32_t bitsPerPixel, int topDown);

// Releases the surface's palette, bitmap and memory context. Always 1.
int ZBfree(WindowHandle window, ZBsurface* surface);

// Builds the logical palette of a 4- or 8-bit surface from its colour table and hands the
// colours to the bitmap; none for other depths.
PaletteHandle ZBpalette(ZBsurface* surface);

// Bytes from one row of the surface's pixel memory to the next, in 64 bits.
uint64_t SurfaceStride(const ZBsurface* surface);
