// The drawing objects are GDI32's own: memory device contexts, DIB sections whose pixel
// memory the core addresses directly, logical palettes, and the copies onto the window.
#include <windows.h>

#include <cstring>

#include "platform/win32/win32_handles.h"
#include "port/platform_window.h"

namespace {

// The header and a full colour table, one block as CreateDIBSection reads it.
struct BitmapInfo256 {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

}  // namespace

// Each context taken here must go back through ReleaseWindowContext; a null window gives the
// context of the whole screen.
DrawingContext GetWindowContext(WindowHandle window) {
    return PlatformContextOf(GetDC(NativeWindow(window)));
}

void ReleaseWindowContext(WindowHandle window, DrawingContext context) {
    ReleaseDC(NativeWindow(window), NativeContext(context));
}

// A new memory context holds a 1 by 1 monochrome bitmap, so a real one must be selected with
// SelectBitmapInto before anything is drawn.
DrawingContext CreateMemoryContext(DrawingContext model) {
    return PlatformContextOf(CreateCompatibleDC(NativeContext(model)));
}

void DeleteMemoryContext(DrawingContext context) {
    DeleteDC(NativeContext(context));
}

BitmapHandle CreateDibSection(DrawingContext context, const BitmapInfoHeader* header,
                              const RgbQuad* colors, uint8_t** pixels) {
    *pixels = nullptr;
    // A negative height means rows stored top down. It is widened before the negation, so that
    // even -2147483648 yields 2147483648 rows instead of overflowing.
    const int64_t rows = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
    if (header->biWidth <= 0 || rows == 0 ||
        DibStride(header->biWidth, header->biBitCount) * static_cast<uint64_t>(rows) >
            kMaxBitmapBytes) {
        return nullptr;
    }
    BitmapInfo256 info;
    std::memcpy(&info.header, header, sizeof info.header);
    // All 256 entries are copied whatever the bit depth, so the caller's table must always span
    // 1024 bytes.
    std::memcpy(info.colors, colors, sizeof info.colors);
    void* bits = nullptr;
    // The pixel memory of a DIB section without a file mapping comes zeroed from the system.
    HBITMAP bitmap = CreateDIBSection(NativeContext(context), reinterpret_cast<BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        // On failure nothing is left to free, and the caller's pixel pointer stays null from the
        // start.
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        return nullptr;
    }
    *pixels = static_cast<uint8_t*>(bits);
    // The pixel memory belongs to the bitmap: the pointer handed out is valid only until
    // DeleteDibSection.
    return PlatformBitmapOf(bitmap);
}

// Returns the bitmap selected before, which the caller puts back before deleting its own.
BitmapHandle SelectBitmapInto(DrawingContext context, BitmapHandle bitmap) {
    return PlatformBitmapOf(SelectObject(NativeContext(context), NativeBitmap(bitmap)));
}

void DeleteDibSection(BitmapHandle bitmap) {
    DeleteObject(NativeBitmap(bitmap));
}

// Acts on the DIB section currently selected into the context, so SelectBitmapInto comes first;
// returns the number of entries set, 0 on failure.
uint32_t SetDibColorTable(DrawingContext context, uint32_t first, uint32_t count,
                          const RgbQuad* colors) {
    return SetDIBColorTable(NativeContext(context), first, count,
                            reinterpret_cast<const RGBQUAD*>(colors));
}

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    return PlatformPaletteOf(CreatePalette(reinterpret_cast<const LOGPALETTE*>(palette)));
}

void DeleteLogicalPalette(PaletteHandle palette) {
    DeleteObject(NativePalette(palette));
}

// The right and bottom edges are left out: 0, 0, 640, 480 fills columns 0 to 639 and rows 0 to
// 479. The stock brush is the system's and is not deleted.
void FillBlack(DrawingContext context, const Rect* rect) {
    FillRect(NativeContext(context), reinterpret_cast<const RECT*>(rect),
             static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void CopyImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DrawingContext source, int32_t sourceX, int32_t sourceY) {
    BitBlt(NativeContext(destination), x, y, width, height, NativeContext(source), sourceX, sourceY,
           SRCCOPY);
}

void StretchImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  DrawingContext source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight) {
    // No stretching mode is set: the window's device context keeps its default.
    StretchBlt(NativeContext(destination), x, y, width, height, NativeContext(source), sourceX,
               sourceY, sourceWidth, sourceHeight, SRCCOPY);
}

// FALSE lets the palette realize as a foreground one while its window is active. The previous
// palette is returned, to be selected back before this one is deleted.
PaletteHandle SelectPaletteInto(DrawingContext context, PaletteHandle palette) {
    return PlatformPaletteOf(SelectPalette(NativeContext(context), NativePalette(palette), FALSE));
}

// Maps the palette last selected into the context onto the system's, so it follows
// SelectPaletteInto.
void RealizePaletteIn(DrawingContext context) {
    RealizePalette(NativeContext(context));
}
