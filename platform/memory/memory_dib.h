// Bitmaps, memory contexts and palettes held in plain memory: the drawing objects of every
// backend that has no native ones of its own (console, Qt, the tests' recording double).
#pragma once

#include <cstdint>

#include "port/platform.h"

struct PlatformBitmap {
    int32_t width;
    int32_t height;  // as in the header: negative for top-down rows
    uint16_t bitCount;
    uint64_t stride;
    uint8_t* pixels;
    uint32_t colorCount;
    RgbQuad colors[256];
    bool stock;  // the placeholder a new memory context holds; never freed
    PlatformContext* selectedInto;
};

struct PlatformContext {
    WindowHandle window;  // the window whose client area this draws on; none for memory
    PlatformBitmap* selected;
};

struct PlatformPalette {
    uint16_t count;
    PaletteEntry entries[256];
};

DrawingContext MemoryContextCreate(WindowHandle window);
void MemoryContextDelete(DrawingContext context);
BitmapHandle MemoryBitmapCreate(const BitmapInfoHeader* header, const RgbQuad* colors,
                                uint8_t** pixels, uint64_t maxBytes);
BitmapHandle MemoryBitmapSelect(DrawingContext context, BitmapHandle bitmap);
void MemoryBitmapDelete(BitmapHandle bitmap);
uint32_t MemoryBitmapSetColors(DrawingContext context, uint32_t first, uint32_t count,
                               const RgbQuad* colors);
PaletteHandle MemoryPaletteCreate(const LogPalette* palette);
void MemoryPaletteDelete(PaletteHandle palette);
