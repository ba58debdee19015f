/*
 * Makes, recolours and releases the bitmap the viewer shows. ZBmake releases the old image, fills
 * in the header, creates a memory context and a bitmap selected into it, and for 4 and 8 bits
 * calls ZBpalette. The depth, bitsPerPixel, is the state they share: it stays 0 until context and
 * bitmap both exist, so after a failed ZBmake both DrawSurface and ZBfree find an empty surface.
 */
#include "surface/surface.h"

ZBsurface Surface;

namespace {

constexpr char kErrorCaption[] = "Error!";
constexpr char kNoMemoryContext[] = "内部エラーです（CreateCompatibleDC in ZBmake）";
constexpr char kNoDibSection[] = "内部エラーです（CreateDIBSection in ZBmake）";

// The 0 for other depths also makes ZBmake skip the palette.
uint32_t ColorCount(int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8:
            return 256;
        case 4:
            return 16;
        default:
            return 0;
    }
}

}  // namespace

uint64_t SurfaceStride(const ZBsurface* surface) {
    return DibStride(surface->width, surface->bitsPerPixel);
}

int ZBmake(WindowHandle window, ZBsurface* surface, int32_t width, int32_t height,
           int32_t bitsPerPixel, int topDown) {
    surface->orientation = topDown != 0 ? -1 : 1;
    if (surface->bitsPerPixel != 0) {
        ZBfree(window, surface);
        surface->bitsPerPixel = 0;
    }
    const uint32_t colors = ColorCount(bitsPerPixel);

    BitmapInfoHeader& header = surface->header;
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = width;
    // A negative height marks a top-down bitmap: 480 rows with topDown set give -480 here, while
    // surface->height keeps 480.
    header.biHeight = height * surface->orientation;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bitsPerPixel);
    header.biCompression = 0;
    // A size beyond 32 bits is stored cut; the bitmap creation refuses such a size anyway.
    header.biSizeImage = static_cast<uint32_t>(
        DibStride(width, bitsPerPixel) * static_cast<uint64_t>(static_cast<uint32_t>(height)));
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = colors;
    header.biClrImportant = colors;
    surface->width = width;
    surface->height = height;

    DrawingContext windowContext = GetWindowContext(window);
    surface->memoryDC = CreateMemoryContext(windowContext);
    ReleaseWindowContext(window, windowContext);
    if (surface->memoryDC == nullptr) {
        ShowMessageBox(window, kNoMemoryContext, kErrorCaption, kBoxIconError);
        return 0;
    }

    surface->dibSection = CreateDibSection(surface->memoryDC, &surface->header, surface->colorTable,
                                           &surface->pixels);
    if (surface->dibSection == nullptr) {
        // The depth is still 0, so a later ZBfree would return early; the context has to be
        // deleted here.
        DeleteMemoryContext(surface->memoryDC);
        surface->memoryDC = nullptr;
        ShowMessageBox(window, kNoDibSection, kErrorCaption, kBoxIconError);
        return 0;
    }

    // The depth and the selected bitmap must be in place before ZBpalette, which tests the one and
    // sets the colours of the other through the memory context.
    surface->bitsPerPixel = bitsPerPixel;
    surface->previousBitmap = SelectBitmapInto(surface->memoryDC, surface->dibSection);
    if (colors != 0) {
        ZBpalette(surface);
    }
    return 1;
}

PaletteHandle ZBpalette(ZBsurface* surface) {
    if (surface->bitsPerPixel != 8 && surface->bitsPerPixel != 4) {
        return nullptr;
    }
    const uint16_t n = static_cast<uint16_t>(1u << surface->bitsPerPixel);
    LogPalette logical{};
    logical.palVersion = 0x300;
    logical.palNumEntries = n;
    for (uint16_t i = 0; i < n; ++i) {
        RgbQuad& color = surface->colorTable[i];
        logical.palPalEntry[i] = {color.red, color.green, color.blue, kPaletteReserved};
        color.reserved = kPaletteReserved;
    }
    if (surface->memoryDC != nullptr) {
        SetDibColorTable(surface->memoryDC, 0, 256, surface->colorTable);
    }
    // A repeated call replaces the palette, so the surface owns one at most; the returned handle
    // still belongs to the surface.
    if (surface->palette != nullptr) {
        DeleteLogicalPalette(surface->palette);
        surface->palette = nullptr;
    }
    surface->palette = CreateLogicalPalette(&logical);
    return surface->palette;
}

// Leaves bitsPerPixel as it was; ZBmake sets it to 0 itself after the call.
int ZBfree(WindowHandle /*window*/, ZBsurface* surface) {
    if (surface->bitsPerPixel == 0) {
        return 1;
    }
    if (surface->palette != nullptr) {
        DeleteLogicalPalette(surface->palette);
        surface->palette = nullptr;
    }
    if (surface->previousBitmap != nullptr) {
        // A bitmap cannot be deleted while a context holds it. Selecting the previous one back
        // returns the surface's bitmap, which is then deleted, so this comes before the context
        // goes.
        DeleteDibSection(SelectBitmapInto(surface->memoryDC, surface->previousBitmap));
        surface->dibSection = nullptr;
        surface->previousBitmap = nullptr;
    }
    if (surface->memoryDC != nullptr) {
        DeleteMemoryContext(surface->memoryDC);
        surface->memoryDC = nullptr;
    }
    return 1;
}
