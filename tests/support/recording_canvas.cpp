/*
 * Holds the window's pixels row by row and clips drawing to them, so that a rectangle may lie
 * partly or wholly outside. Stretch finds a source position for each destination pixel and gets
 * its colour from BitmapPixel, which hides row order and bit depth. A new canvas is 0 by 0, so
 * Resize must come before any drawing can leave a trace.
 */
#include "tests/support/recording_canvas.h"

#include <algorithm>

namespace {

CanvasColor FromQuad(const RgbQuad& quad) {
    return static_cast<CanvasColor>(quad.red) << 16 | static_cast<CanvasColor>(quad.green) << 8 |
           quad.blue;
}

// 5-bit channels widened to 8 bits the way displays do, by repeating the top bits.
uint32_t Widen5(uint32_t value) {
    // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, so full intensity stays full.
    return value << 3 | value >> 2;
}

}  // namespace

void Canvas::Resize(int32_t newWidth, int32_t newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    std::vector<CanvasColor> next(static_cast<size_t>(newWidth) * newHeight, kUnpainted);
    for (int32_t y = 0; y < std::min(height, newHeight); ++y) {
        for (int32_t x = 0; x < std::min(width, newWidth); ++x) {
            next[static_cast<size_t>(y) * newWidth + x] = At(x, y);
        }
    }
    // At() uses the old width, so the size changes only after the copying.
    pixels = std::move(next);
    width = newWidth;
    height = newHeight;
}

// Right and bottom are exclusive: left -5 and right 3 paint columns 0 to 2.
void Canvas::Fill(const Rect& rect, CanvasColor color) {
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, height); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, width); ++x) {
            pixels[static_cast<size_t>(y) * width + x] = color;
        }
    }
}

void Canvas::Stretch(int32_t x, int32_t y, int32_t w, int32_t h, const PlatformBitmap& source,
                     int32_t sourceX, int32_t sourceY, int32_t sourceW, int32_t sourceH) {
    if (w <= 0 || h <= 0 || sourceW <= 0 || sourceH <= 0) {
        return;
    }
    const int64_t bitmapHeight = source.height < 0 ? -int64_t{source.height} : source.height;
    for (int32_t dy = 0; dy < h; ++dy) {
        // The division rounds down: 2 source rows over 4 give 0, 0, 1, 1, and 4 over 2 give 0, 2.
        // 64 bits keep the product from overflowing.
        const int64_t sy = sourceY + int64_t{dy} * sourceH / h;
        if (y + dy < 0 || y + dy >= height || sy < 0 || sy >= bitmapHeight) {
            continue;
        }
        for (int32_t dx = 0; dx < w; ++dx) {
            const int64_t sx = sourceX + int64_t{dx} * sourceW / w;
            if (x + dx < 0 || x + dx >= width || sx < 0 || sx >= source.width) {
                continue;
            }
            pixels[static_cast<size_t>(y + dy) * width + x + dx] =
                BitmapPixel(source, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
        }
    }
}

CanvasColor BitmapPixel(const PlatformBitmap& bitmap, int32_t x, int32_t y) {
    const int64_t rows = bitmap.height < 0 ? -int64_t{bitmap.height} : bitmap.height;
    // A positive height means the bottom row is stored first: with 3 rows, y = 0 reads stored row
    // 2.
    const int64_t row = bitmap.height < 0 ? y : rows - 1 - y;
    const uint8_t* line = bitmap.pixels + static_cast<uint64_t>(row) * bitmap.stride;
    switch (bitmap.bitCount) {
        case 32:
        case 24: {
            // Stored as blue, green, red; a fourth byte is ignored.
            const uint8_t* p = line + static_cast<size_t>(x) * (bitmap.bitCount / 8);
            return static_cast<CanvasColor>(p[2]) << 16 | static_cast<CanvasColor>(p[1]) << 8 |
                   p[0];
        }
        case 16: {
            const uint32_t v = line[2 * x] | static_cast<uint32_t>(line[2 * x + 1]) << 8;
            return Widen5(v >> 10 & 31) << 16 | Widen5(v >> 5 & 31) << 8 | Widen5(v & 31);
        }
        default: {
            const int bits = bitmap.bitCount;
            const int64_t bit = int64_t{x} * bits;
            const uint32_t byte = line[bit / 8];
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
            // 1, shift 0, the low half.
            const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            return index < bitmap.colorCount ? FromQuad(bitmap.colors[index]) : kBlack;
        }
    }
}
