/*
 * Gives bitmaps of several depths and both row orders one view: rows counted from the top, pixels
 * as 32-bit values with the top byte set. Reading picks the stored row and unpacks it by depth,
 * through the colour table for 8 bits and fewer. Writing goes through a target whose signed row
 * step hides the row order. Rows and columns are not checked here, so callers clip first.
 */
#include "platform/qt/qt_pixels.h"

#include <cstring>
#include <vector>

namespace {

uint32_t FromQuad(const RgbQuad& c) {
    return 0xFF000000u | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

uint32_t Indexed(const PlatformBitmap& bitmap, uint32_t index) {
    return index < bitmap.colorCount ? FromQuad(bitmap.colors[index]) : 0xFF000000u;
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 + 7 = 255, and
// 16 becomes 128 + 4 = 132.
uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

const uint8_t* RowAt(const PlatformBitmap& bitmap, int32_t y) {
    const int64_t rows = BitmapRows(bitmap);
    // A negative height means the top row is stored first. Otherwise the bottom row is: with 10
    // rows, y = 0 reads stored row 9.
    const int64_t stored = bitmap.height < 0 ? y : rows - 1 - y;
    return bitmap.pixels + static_cast<uint64_t>(stored) * bitmap.stride;
}

}  // namespace

PixelTarget TargetOfImage(QImage& image) {
    // Asking for writable bits detaches a shared QImage, so drawing does not reach its other
    // copies.
    return {image.bits(), image.bytesPerLine(), image.width(), image.height(), 4};
}

bool TargetOfBitmap(PlatformBitmap* bitmap, PixelTarget* target) {
    if (bitmap == nullptr || bitmap->stock || bitmap->pixels == nullptr ||
        (bitmap->bitCount != 24 && bitmap->bitCount != 32)) {
        return false;
    }
    const int32_t rows = BitmapRows(*bitmap);
    // Signed, because a bottom-up bitmap needs it negated: 4 rows of 12 bytes start at offset 36
    // and step by -12, so row 3 ends at offset 0.
    const auto stride = static_cast<int64_t>(bitmap->stride);
    if (bitmap->height < 0) {
        *target = {bitmap->pixels, stride, bitmap->width, rows, bitmap->bitCount / 8};
    } else {
        *target = {bitmap->pixels + (rows - 1) * stride, -stride, bitmap->width, rows,
                   bitmap->bitCount / 8};
    }
    return true;
}

void ReadBitmapRow(const PlatformBitmap& bitmap, int32_t y, int32_t x, int32_t count,
                   uint32_t* out) {
    const uint8_t* row = RowAt(bitmap, y);
    switch (bitmap.bitCount) {
        case 32:
            for (int32_t i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, row + 4 * static_cast<int64_t>(x + i), 4);
                // The fourth stored byte is overwritten with 0xFF, whatever the bitmap held there.
                out[i] = 0xFF000000u | v;
            }
            break;
        case 24:
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = row + 3 * static_cast<int64_t>(x + i);
                out[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
            break;
        case 16:
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = row + 2 * static_cast<int64_t>(x + i);
                // Five bits a channel, red highest; bit 15 is ignored. 0x7C00 gives red 31 and so
                // 0xFFFF0000.
                const uint32_t v = p[0] | (uint32_t{p[1]} << 8);
                out[i] = 0xFF000000u | (Expand5((v >> 10) & 31) << 16) |
                         (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
            }
            break;
        case 8:
            for (int32_t i = 0; i < count; ++i) {
                out[i] = Indexed(bitmap, row[x + i]);
            }
            break;
        case 4:
            for (int32_t i = 0; i < count; ++i) {
                const int32_t at = x + i;
                const uint8_t byte = row[at / 2];
                // The left pixel of a pair is in the high half: column 5 is the low half of byte
                // 2.
                out[i] = Indexed(bitmap, at % 2 == 0 ? byte >> 4 : byte & 15);
            }
            break;
        case 1:
            for (int32_t i = 0; i < count; ++i) {
                const int32_t at = x + i;
                // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
                out[i] = Indexed(bitmap, (row[at / 8] >> (7 - at % 8)) & 1);
            }
            break;
        default:
            for (int32_t i = 0; i < count; ++i) {
                out[i] = 0xFF000000u;
            }
            break;
    }
}

void WriteTargetRow(const PixelTarget& target, int32_t y, int32_t x, int32_t count,
                    const uint32_t* pixels) {
    // The step may be negative; its 64-bit type keeps the product from being computed in 32 bits.
    uint8_t* row = target.top + target.rowStep * y;
    if (target.bytesPerPixel == 4) {
        std::memcpy(row + 4 * static_cast<int64_t>(x), pixels, 4 * static_cast<size_t>(count));
        return;
    }
    uint8_t* p = row + 3 * static_cast<int64_t>(x);
    for (int32_t i = 0; i < count; ++i, p += 3) {
        p[0] = static_cast<uint8_t>(pixels[i]);
        p[1] = static_cast<uint8_t>(pixels[i] >> 8);
        p[2] = static_cast<uint8_t>(pixels[i] >> 16);
    }
}
