// The client area of the test window as pixels, written by the drawing calls the way a
// desktop would: copies and nearest-neighbour stretches from memory bitmaps, black fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "port/platform_window.h"

// 0xRRGGBB; kUnpainted marks pixels no drawing has reached since the area appeared.
using CanvasColor = uint32_t;
inline constexpr CanvasColor kUnpainted = 0x01000000;
inline constexpr CanvasColor kBlack = 0x000000;

struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<CanvasColor> pixels;

    // Keeps what overlaps the old size; the new parts are unpainted.
    void Resize(int32_t newWidth, int32_t newHeight);
    void Fill(const Rect& rect, CanvasColor color);
    CanvasColor At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // Copies the source rectangle of the bitmap onto the destination rectangle, each
    // destination pixel taking the source pixel its position maps to.
    void Stretch(int32_t x, int32_t y, int32_t w, int32_t h, const PlatformBitmap& source,
                 int32_t sourceX, int32_t sourceY, int32_t sourceW, int32_t sourceH);
};

// The colour of pixel (x, y) of the bitmap, row 0 at the top whatever the row order.
CanvasColor BitmapPixel(const PlatformBitmap& bitmap, int32_t x, int32_t y);
