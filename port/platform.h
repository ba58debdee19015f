// What every program of the system needs from the platform, in the core's own words: the
// code page and path syntax of its texts, modal message boxes, and the drawing objects
// (memory contexts, bitmaps with addressable pixels, palettes). Exactly one backend
// (console, qt, win32, or the recording double of the tests) is linked into each
// executable and defines every function declared here; a windowed program's backend also
// defines those of port/platform_window.h.
#pragma once

#include <cstdint>

// Opaque handles; each backend defines what they point at.
struct PlatformWindow;
struct PlatformContext;  // a drawing context: a window's, or a memory context
struct PlatformBitmap;
struct PlatformPalette;
using WindowHandle = PlatformWindow*;
using DrawingContext = PlatformContext*;
using BitmapHandle = PlatformBitmap*;
using PaletteHandle = PlatformPalette*;

// The platform's 40-byte bitmap header, field for field, in the order a BMP file holds it.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // negative: row 0 of the pixel memory is the top row
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Bytes of one row of a bitmap: the width times the depth, rounded up to 32 bits. 64-bit,
// so that no header can make it wrap.
inline constexpr uint64_t DibStride(int64_t width, int64_t bitCount) {
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) & ~uint64_t{31}) /
           8;
}

struct RgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
static_assert(sizeof(RgbQuad) == 4);

struct PaletteEntry {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

struct LogPalette {
    uint16_t palVersion;
    uint16_t palNumEntries;
    PaletteEntry palPalEntry[256];
};

inline constexpr unsigned kBoxIconError = 0x10;  // error icon, one OK button
inline constexpr uint8_t kPaletteReserved = 1;   // peFlags: the entry may be animated

// Largest pixel memory a bitmap may have: biSizeImage must always fit its 32 bits.
inline constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

// The code page in which every text and path of the core is encoded.
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageShiftJis = 932;
int ActiveCodePage();

// How the system writes paths: on POSIX systems only '/' separates and there are no drives;
// on Windows a path may begin with a drive ("D:"), and both '\\' and '/' separate.
enum class PathSyntax { Posix, Windows };
PathSyntax ActivePathSyntax();

// A modal message; returns when the user has dismissed it.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

// A drawing context for the window's client area: the model for memory contexts, and what
// the drawing (FillBlack, CopyImage, StretchImage) writes on. Released before the core
// returns to the message loop.
DrawingContext GetWindowContext(WindowHandle window);
void ReleaseWindowContext(WindowHandle window, DrawingContext context);

// A memory context compatible with the model; holds a stock bitmap until another is selected.
DrawingContext CreateMemoryContext(DrawingContext model);
void DeleteMemoryContext(DrawingContext context);

// A bitmap of the header's size, depth and row order, its colours taken from `colors`,
// with zero-filled pixel memory the caller addresses through *pixels. None on failure,
// also when the pixel memory would exceed kMaxBitmapBytes.
BitmapHandle CreateDibSection(DrawingContext context, const BitmapInfoHeader* header,
                              const RgbQuad* colors, uint8_t** pixels);
// Selects the bitmap into the memory context and returns the one selected before.
BitmapHandle SelectBitmapInto(DrawingContext context, BitmapHandle bitmap);
void DeleteDibSection(BitmapHandle bitmap);
// Sets colours of the bitmap selected into the context; returns how many were set.
uint32_t SetDibColorTable(DrawingContext context, uint32_t first, uint32_t count,
                          const RgbQuad* colors);

PaletteHandle CreateLogicalPalette(const LogPalette* palette);
void DeleteLogicalPalette(PaletteHandle palette);
