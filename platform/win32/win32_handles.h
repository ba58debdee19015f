// The platform's opaque handles are the native ones: a WindowHandle is an HWND, a
// DrawingContext an HDC, and so on. Nothing of the backend stands behind them, so the
// core's handles go to USER32 and GDI32 as they are, and back.
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include "port/platform_window.h"

inline HWND NativeWindow(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}
inline WindowHandle PlatformWindowOf(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}
inline HDC NativeContext(DrawingContext context) {
    return reinterpret_cast<HDC>(context);
}
inline DrawingContext PlatformContextOf(HDC context) {
    return reinterpret_cast<DrawingContext>(context);
}
inline HBITMAP NativeBitmap(BitmapHandle bitmap) {
    return reinterpret_cast<HBITMAP>(bitmap);
}
inline BitmapHandle PlatformBitmapOf(HGDIOBJ bitmap) {
    return reinterpret_cast<BitmapHandle>(bitmap);
}
inline HPALETTE NativePalette(PaletteHandle palette) {
    return reinterpret_cast<HPALETTE>(palette);
}
inline PaletteHandle PlatformPaletteOf(HPALETTE palette) {
    return reinterpret_cast<PaletteHandle>(palette);
}
inline HDROP NativeDrop(DropHandle drop) {
    return reinterpret_cast<HDROP>(drop);
}

// The core's records have the native layouts, so they are handed over as they stand.
static_assert(sizeof(Rect) == sizeof(RECT) && offsetof(Rect, bottom) == offsetof(RECT, bottom));
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(sizeof(RgbQuad) == sizeof(RGBQUAD));
static_assert(sizeof(PaletteEntry) == sizeof(PALETTEENTRY));
static_assert(offsetof(LogPalette, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));
