// Pixels of plain-memory bitmaps read as 32-bit values 0xffRRGGBB whatever their depth and
// row order, and written into 24- and 32-bit pixel memory.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

#include "platform/memory/memory_dib.h"

// Pixel memory that drawing can write: 3 bytes (blue, green, red) or 4 bytes a pixel.
struct PixelTarget {
    uint8_t* top;     // the top row
    int64_t rowStep;  // bytes from one row to the one below; negative for bottom-up memory
    int32_t width;
    int32_t height;
    int bytesPerPixel;
};

// An RGB32 image as a target.
PixelTarget TargetOfImage(QImage& image);
// A 24- or 32-bit bitmap as a target; false for other depths, which drawing leaves alone.
bool TargetOfBitmap(PlatformBitmap* bitmap, PixelTarget* target);

// Reads `count` pixels of row `y` (counted from the top) from column `x`; the span must lie
// inside the bitmap. Indices beyond the colour table read as black.
void ReadBitmapRow(const PlatformBitmap& bitmap, int32_t y, int32_t x, int32_t count,
                   uint32_t* out);
void WriteTargetRow(const PixelTarget& target, int32_t y, int32_t x, int32_t count,
                    const uint32_t* pixels);

// The bitmap's height as a positive row count.
inline int32_t BitmapRows(const PlatformBitmap& bitmap) {
    return bitmap.height < 0 ? -bitmap.height : bitmap.height;
}
