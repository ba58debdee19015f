/*
 * Keeps bitmaps, drawing contexts and palettes as heap objects whose handles are plain pointers to
 * them. A context starts out holding the shared stock bitmap; selecting another hands back the
 * previous one, and for bitmaps created here the link is kept on both sides, in `selected` and
 * `selectedInto`. That back link decides whether a bitmap may be deleted, so a caller first
 * selects something else or deletes the context, then deletes the bitmap.
 */
#include "platform/memory/memory_dib.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

PlatformBitmap stockBitmap = {1, 1, 1, 4, nullptr, 0, {}, true, nullptr};

bool IsKnownDepth(int bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

}  // namespace

DrawingContext MemoryContextCreate(WindowHandle window) {
    auto* context = new (std::nothrow) PlatformContext{window, &stockBitmap};
    return context;
}

void MemoryContextDelete(DrawingContext context) {
    if (context == nullptr) {
        return;
    }
    if (context->selected != nullptr) {
        context->selected->selectedInto = nullptr;
    }
    delete context;
}

BitmapHandle MemoryBitmapCreate(const BitmapInfoHeader* header, const RgbQuad* colors,
                                uint8_t** pixels, uint64_t maxBytes) {
    *pixels = nullptr;
    const int64_t width = header->biWidth;
    // Widened before negating, since the negation of -2^31 does not fit 32 bits. A height of -480
    // gives 480 rows.
    const int64_t rows = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
    if (width <= 0 || rows == 0 || header->biPlanes != 1 || header->biCompression != 0 ||
        !IsKnownDepth(header->biBitCount)) {
        return nullptr;
    }
    // Three pixels at 24 bits are 72 bits, rounded up to 96, so the stride is 12 bytes.
    const uint64_t stride = DibStride(width, header->biBitCount);
    // Both factors are below 2^34, so the product cannot wrap.
    const uint64_t bytes = stride * static_cast<uint64_t>(rows);
    if (bytes > maxBytes) {
        return nullptr;
    }
    auto* bitmap = new (std::nothrow) PlatformBitmap{};
    if (bitmap == nullptr) {
        return nullptr;
    }
    bitmap->pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (bitmap->pixels == nullptr) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = header->biWidth;
    bitmap->height = header->biHeight;
    bitmap->bitCount = header->biBitCount;
    bitmap->stride = stride;
    if (header->biBitCount <= 8) {
        // A 4-bit bitmap has room for 16 colours: a biClrUsed of 10 keeps 10, while 0 or 20 gives
        // 16. The count thus stays within the 256 slots of `colors`.
        const uint32_t full = 1u << header->biBitCount;
        bitmap->colorCount =
            header->biClrUsed != 0 && header->biClrUsed < full ? header->biClrUsed : full;
        std::memcpy(bitmap->colors, colors, bitmap->colorCount * sizeof(RgbQuad));
    }
    *pixels = bitmap->pixels;
    return bitmap;
}

BitmapHandle MemoryBitmapSelect(DrawingContext context, BitmapHandle bitmap) {
    if (context == nullptr || bitmap == nullptr) {
        return nullptr;
    }
    if (bitmap->selectedInto != nullptr && bitmap->selectedInto != context && !bitmap->stock) {
        return nullptr;  // a bitmap lives in one context at a time
    }
    PlatformBitmap* previous = context->selected;
    // The old link is cleared before the new one is set: when the bitmap is already selected here,
    // both are the same object, and the other order would leave it unlinked and deletable.
    if (previous != nullptr && !previous->stock) {
        previous->selectedInto = nullptr;
    }
    context->selected = bitmap;
    if (!bitmap->stock) {
        bitmap->selectedInto = context;
    }
    return previous;
}

void MemoryBitmapDelete(BitmapHandle bitmap) {
    // Like the native platforms: a stock bitmap or one still selected is not deleted.
    if (bitmap == nullptr || bitmap->stock || bitmap->selectedInto != nullptr) {
        return;
    }
    std::free(bitmap->pixels);
    delete bitmap;
}

uint32_t MemoryBitmapSetColors(DrawingContext context, uint32_t first, uint32_t count,
                               const RgbQuad* colors) {
    if (context == nullptr || context->selected == nullptr) {
        return 0;
    }
    PlatformBitmap* bitmap = context->selected;
    // Bitmaps deeper than 8 bits have a colour count of 0, so they end here too.
    if (first >= bitmap->colorCount) {
        return 0;
    }
    // Compared by subtraction, as first + count could wrap. With 16 colours, first 10 and count
    // 20, 6 are set.
    const uint32_t n = count < bitmap->colorCount - first ? count : bitmap->colorCount - first;
    std::memcpy(bitmap->colors + first, colors, n * sizeof(RgbQuad));
    return n;
}

PaletteHandle MemoryPaletteCreate(const LogPalette* palette) {
    if (palette->palNumEntries == 0 || palette->palNumEntries > 256) {
        return nullptr;
    }
    auto* result = new (std::nothrow) PlatformPalette{};
    if (result == nullptr) {
        return nullptr;
    }
    result->count = palette->palNumEntries;
    std::memcpy(result->entries, palette->palPalEntry, result->count * sizeof(PaletteEntry));
    return result;
}

void MemoryPaletteDelete(PaletteHandle palette) {
    delete palette;
}
