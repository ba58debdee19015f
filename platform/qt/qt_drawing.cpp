// Drawing objects and drawing. Bitmaps, memory contexts and palettes are the plain-memory
// ones every non-native backend shares; a window's context draws into the window's
// backing image, which the client widget presents.
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "platform/qt/qt_drawing.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_pixels.h"
#include "platform/qt/qt_scaling.h"
#include "platform/qt/qt_window_record.h"
#include "port/platform_window.h"

namespace {

PlatformContext screenContext = {nullptr, nullptr};

// Each bitmap gets a number of its own, so that a cached picture is never taken for that
// of a later bitmap at the same address.
std::unordered_map<const PlatformBitmap*, uint64_t> serials;
// Starts at 1 because SerialOf answers 0 for a bitmap without a number.
uint64_t nextSerial = 1;

// Remembers each context's palette just to hand it back as the previous one; the drawing code here
// does not consult it.
std::unordered_map<DrawingContext, PaletteHandle> selectedPalettes;

uint64_t bitmapByteLimit = kMaxBitmapBytes;

// The last stretched picture: a repaint of the same image at the same size reuses it.
struct StretchCache {
    uint64_t serial = 0;
    SourceArea source{};
    QSize size;
    QRect part;  // of the scaled picture, the one the target showed
    QImage scaled;
};
StretchCache stretched;
uint64_t scaleCount = 0;

// A half-open range: end is the first position outside it. The 64-bit bounds let sums of two
// 32-bit values, such as x + width, be taken without overflow.
struct Span {
    int64_t begin;
    int64_t end;
};

// Ranges that do not meet give begin >= end: {0, 10} and {20, 30} give {20, 10}. Callers test for
// that before they draw.
Span Intersect(Span a, Span b) {
    return {std::max(a.begin, b.begin), std::min(a.end, b.end)};
}

// Where drawing on the context goes; `window` is set when it is a window's backing image.
bool TargetOf(DrawingContext context, PixelTarget* target, PlatformWindow** window) {
    *window = nullptr;
    if (context == nullptr) {
        return false;
    }
    if (context->window != nullptr) {
        // A window that is gone or has no backing image makes the caller draw nothing.
        QImage* backing = IsLiveWindow(context->window) ? DrawingTarget(context->window) : nullptr;
        if (backing == nullptr) {
            return false;
        }
        *window = context->window;
        *target = TargetOfImage(*backing);
        return true;
    }
    return TargetOfBitmap(context->selected, target);
}

// Only an ordinary bitmap with pixels, selected into a memory context, can be read; with a
// window's context as source, a copy or stretch does nothing.
const PlatformBitmap* SourceOf(DrawingContext context) {
    if (context == nullptr || context->window != nullptr || context->selected == nullptr ||
        context->selected->stock || context->selected->pixels == nullptr) {
        return nullptr;
    }
    return context->selected;
}

uint64_t SerialOf(const PlatformBitmap* bitmap) {
    const auto it = serials.find(bitmap);
    return it == serials.end() ? 0 : it->second;
}

// The bounds are half-open and already clipped to the target, so the casts to int lose nothing.
// QRect takes a width and a height: 10 to 50 becomes 40 wide.
void Drawn(PlatformWindow* window, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (window != nullptr) {
        PresentClient(window, QRect(static_cast<int>(x0), static_cast<int>(y0),
                                    static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)));
    }
}

}  // namespace

DrawingContext GetWindowContext(WindowHandle window) {
    return IsLiveWindow(window) ? &window->context : &screenContext;
}

// Nothing to free: the context is a member of the window's record or the shared screen context.
void ReleaseWindowContext(WindowHandle /*window*/, DrawingContext /*context*/) {}

DrawingContext CreateMemoryContext(DrawingContext /*model*/) {
    return MemoryContextCreate(nullptr);
}

void DeleteMemoryContext(DrawingContext context) {
    // Otherwise a later context at the same address would inherit this one's palette.
    selectedPalettes.erase(context);
    MemoryContextDelete(context);
}

BitmapHandle CreateDibSection(DrawingContext /*context*/, const BitmapInfoHeader* header,
                              const RgbQuad* colors, uint8_t** pixels) {
    BitmapHandle bitmap = MemoryBitmapCreate(header, colors, pixels, bitmapByteLimit);
    if (bitmap != nullptr) {
        serials[bitmap] = nextSerial++;
    }
    return bitmap;
}

BitmapHandle SelectBitmapInto(DrawingContext context, BitmapHandle bitmap) {
    return MemoryBitmapSelect(context, bitmap);
}

void DeleteDibSection(BitmapHandle bitmap) {
    // A stock bitmap, or one still selected into a context, keeps its number and its cached
    // picture. The test reads the bitmap, so it must come before MemoryBitmapDelete.
    const bool freed = bitmap != nullptr && !bitmap->stock && bitmap->selectedInto == nullptr;
    if (freed) {
        if (stretched.serial == SerialOf(bitmap)) {
            stretched = StretchCache{};
        }
        serials.erase(bitmap);
    }
    MemoryBitmapDelete(bitmap);
}

uint32_t SetDibColorTable(DrawingContext context, uint32_t first, uint32_t count,
                          const RgbQuad* colors) {
    const uint32_t set = MemoryBitmapSetColors(context, first, count, colors);
    if (set != 0) {
        serials[context->selected] = nextSerial++;  // other colours: another picture
    }
    return set;
}

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    return MemoryPaletteCreate(palette);
}

void DeleteLogicalPalette(PaletteHandle palette) {
    // Several contexts may have the palette selected. Their entries all go, so that
    // SelectPaletteInto cannot later return the deleted handle as the previous one.
    for (auto it = selectedPalettes.begin(); it != selectedPalettes.end();) {
        it = it->second == palette ? selectedPalettes.erase(it) : std::next(it);
    }
    MemoryPaletteDelete(palette);
}

PaletteHandle SelectPaletteInto(DrawingContext context, PaletteHandle palette) {
    if (context == nullptr) {
        return nullptr;
    }
    // The index operator makes an empty entry for a context seen for the first time, so its first
    // selection returns null.
    PaletteHandle& slot = selectedPalettes[context];
    PaletteHandle previous = slot;
    slot = palette;
    return previous;
}

void RealizePaletteIn(DrawingContext /*context*/) {
    // Every Qt surface is true colour: a bitmap's own colour table decides its colours.
}

void FillBlack(DrawingContext context, const Rect* rect) {
    PixelTarget target;
    PlatformWindow* window;
    if (rect == nullptr || !TargetOf(context, &target, &window)) {
        return;
    }
    // Clipping keeps the writes inside the target: left -5 and right 10 become columns 0 to 9.
    const Span xs = Intersect({rect->left, rect->right}, {0, target.width});
    const Span ys = Intersect({rect->top, rect->bottom}, {0, target.height});
    if (xs.begin >= xs.end || ys.begin >= ys.end) {
        return;
    }
    const std::vector<uint32_t> black(static_cast<size_t>(xs.end - xs.begin), 0xFF000000u);
    for (int64_t y = ys.begin; y < ys.end; ++y) {
        WriteTargetRow(target, static_cast<int32_t>(y), static_cast<int32_t>(xs.begin),
                       static_cast<int32_t>(xs.end - xs.begin), black.data());
    }
    Drawn(window, xs.begin, ys.begin, xs.end, ys.end);
}

void CopyImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DrawingContext source, int32_t sourceX, int32_t sourceY) {
    PixelTarget target;
    PlatformWindow* window;
    const PlatformBitmap* bitmap = SourceOf(source);
    if (width <= 0 || height <= 0 || bitmap == nullptr ||
        !TargetOf(destination, &target, &window)) {
        return;
    }
    // The destination, the target's bounds and the bitmap placed at (x - sourceX, y - sourceY).
    const int64_t shiftX = int64_t{x} - sourceX;
    const int64_t shiftY = int64_t{y} - sourceY;
    Span xs = Intersect({x, int64_t{x} + width}, {0, target.width});
    // With x = 10 and sourceX = 30, shiftX is -20, so target column 10 reads bitmap column 10 -
    // (-20) = 30. A bitmap 100 wide then covers columns -20 to 79, and a copy 200 wide ends at
    // column 79.
    xs = Intersect(xs, {shiftX, shiftX + bitmap->width});
    Span ys = Intersect({y, int64_t{y} + height}, {0, target.height});
    ys = Intersect(ys, {shiftY, shiftY + BitmapRows(*bitmap)});
    if (xs.begin >= xs.end || ys.begin >= ys.end) {
        return;
    }
    const auto count = static_cast<int32_t>(xs.end - xs.begin);
    std::vector<uint32_t> row(static_cast<size_t>(count));
    for (int64_t ty = ys.begin; ty < ys.end; ++ty) {
        ReadBitmapRow(*bitmap, static_cast<int32_t>(ty - shiftY),
                      static_cast<int32_t>(xs.begin - shiftX), count, row.data());
        WriteTargetRow(target, static_cast<int32_t>(ty), static_cast<int32_t>(xs.begin), count,
                       row.data());
    }
    Drawn(window, xs.begin, ys.begin, xs.end, ys.end);
}

void StretchImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  DrawingContext source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight) {
    // Equal sizes need no scaling. CopyImage does its own checks and clipping, so equal sizes of
    // zero or less end there too.
    if (width == sourceWidth && height == sourceHeight) {
        CopyImage(destination, x, y, width, height, source, sourceX, sourceY);
        return;
    }
    PixelTarget target;
    PlatformWindow* window;
    const PlatformBitmap* bitmap = SourceOf(source);
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || bitmap == nullptr ||
        !TargetOf(destination, &target, &window)) {
        return;
    }
    const Span xs = Intersect({x, int64_t{x} + width}, {0, target.width});
    const Span ys = Intersect({y, int64_t{y} + height}, {0, target.height});
    if (xs.begin >= xs.end || ys.begin >= ys.end) {
        return;
    }
    // Only what the target shows is scaled: the picture cached is never larger than the
    // client area, whatever size the stretch asks for.
    const SourceArea sourceArea = {sourceX, sourceY, sourceWidth, sourceHeight};
    const QSize size(width, height);
    // The visible part, counted from the stretched picture's own corner: with x = -100 and width
    // 800 on a target 640 wide, xs is 0 to 640 and the part starts at 100, 640 wide.
    const QRect part(static_cast<int>(xs.begin - x), static_cast<int>(ys.begin - y),
                     static_cast<int>(xs.end - xs.begin), static_cast<int>(ys.end - ys.begin));
    const uint64_t serial = SerialOf(bitmap);
    // The cached picture serves again when bitmap number, source area, size and visible part all
    // agree; a new colour table or another visible part scales anew.
    if (stretched.serial != serial || stretched.source != sourceArea || stretched.size != size ||
        stretched.part != part || stretched.scaled.isNull()) {
        // Emptied first, so that the cache lets go of the old picture before the new one is made,
        // and a failed scaling leaves the cache empty.
        stretched = StretchCache{};
        QImage scaled = ScaleBitmapPart(*bitmap, sourceArea, size, part);
        if (scaled.isNull()) {
            return;
        }
        stretched = {serial, sourceArea, size, part, scaled};
        ++scaleCount;
    }
    const auto count = static_cast<int32_t>(xs.end - xs.begin);
    for (int64_t ty = ys.begin; ty < ys.end; ++ty) {
        // The scaled picture holds just the visible part, so its row 0 belongs to target row
        // ys.begin.
        const auto* row = reinterpret_cast<const uint32_t*>(
            stretched.scaled.constScanLine(static_cast<int>(ty - ys.begin)));
        WriteTargetRow(target, static_cast<int32_t>(ty), static_cast<int32_t>(xs.begin), count,
                       row);
    }
    Drawn(window, xs.begin, ys.begin, xs.end, ys.end);
}

// Bitmap numbers are left alone: bitmaps still alive keep theirs, and the numbering runs on
// without repeating one.
void ForgetDrawingState() {
    stretched = StretchCache{};
    selectedPalettes.clear();
    bitmapByteLimit = kMaxBitmapBytes;
}

void SetBitmapByteLimit(uint64_t bytes) {
    bitmapByteLimit = bytes;
}

// Nothing here resets the count, so compare readings taken before and after. Failed scalings and
// stretches at equal size are not in it.
uint64_t StretchScaleCount() {
    return scaleCount;
}
