// The recording platform's drawing on the window: painting, black fills, copies and
// stretches into the canvas, and palette selection.
#include <cstdio>

#include "tests/support/recording_platform.h"

namespace {

// A null context counts as not being the window, so ContextName calls it "memory".
bool IsWindowContext(DrawingContext context) {
    return context != nullptr && context->window != nullptr;
}

std::string ContextName(DrawingContext context) {
    return IsWindowContext(context) ? "window" : "memory";
}

// Joins without spaces, as in "1,-2,3". The comma goes before every value but the first, which is
// recognised by the text still being empty.
std::string Numbers(std::initializer_list<int32_t> values) {
    std::string text;
    for (int32_t v : values) {
        text += (text.empty() ? "" : ",") + std::to_string(v);
    }
    return text;
}

// Shared by CopyImage and StretchImage, which record their own call first. When nothing can be
// drawn, a second entry follows that one and the canvas stays as it was.
void Draw(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
          DrawingContext source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
          int32_t sourceHeight) {
    // Only the window has a canvas; the core never draws into a memory context.
    if (!IsWindowContext(destination) || source == nullptr || source->selected == nullptr ||
        source->selected->pixels == nullptr) {
        Recorder.calls.push_back("(nothing drawn: no window or no source bitmap)");
        return;
    }
    // The pixels come from the bitmap selected into the source context at this moment, so the
    // selection must precede the drawing call.
    Recorder.window.canvas.Stretch(x, y, width, height, *source->selected, sourceX, sourceY,
                                   sourceWidth, sourceHeight);
}

}  // namespace

void BeginWindowPaint(WindowHandle /*window*/) {
    Recorder.calls.push_back("BeginWindowPaint");
    Canvas& canvas = Recorder.window.canvas;
    // The whole canvas turns black at the start of a paint, so afterwards no pixel is still
    // kUnpainted, even where the program draws nothing.
    canvas.Fill({0, 0, canvas.width, canvas.height}, kBlack);
    Recorder.window.invalid = false;
}

void EndWindowPaint(WindowHandle /*window*/) {
    Recorder.calls.push_back("EndWindowPaint");
}

// The call is recorded for any context, but only the window's has pixels to change. The rectangle
// is read at once and must not be null.
void FillBlack(DrawingContext context, const Rect* rect) {
    Recorder.calls.push_back("FillBlack(" + ContextName(context) + "," +
                             Numbers({rect->left, rect->top, rect->right, rect->bottom}) + ")");
    if (IsWindowContext(context)) {
        Recorder.window.canvas.Fill(*rect, kBlack);
    }
}

void CopyImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DrawingContext source, int32_t sourceX, int32_t sourceY) {
    Recorder.calls.push_back("CopyImage(" + ContextName(destination) + "," +
                             Numbers({x, y, width, height, sourceX, sourceY}) + ")");
    // A copy is a stretch with equal sizes: dx * w / w is dx, so pixels map one to one.
    Draw(destination, x, y, width, height, source, sourceX, sourceY, width, height);
}

void StretchImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  DrawingContext source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight) {
    // Recorded with destination first, then source: a 4 by 2 image doubled at the origin reads
    // "StretchImage(window,0,0,8,4,0,0,4,2)".
    Recorder.calls.push_back(
        "StretchImage(" + ContextName(destination) + "," +
        Numbers({x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight}) + ")");
    Draw(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight);
}

// Each context remembers its own palette. The first selection into a context creates an empty
// entry and returns null.
PaletteHandle SelectPaletteInto(DrawingContext context, PaletteHandle palette) {
    Recorder.calls.push_back("SelectPaletteInto(" + ContextName(context) + "," +
                             (palette != nullptr ? "palette" : "none") + ")");
    PaletteHandle& selected = Recorder.selectedPalettes[context];
    // `selected` refers to the stored entry, so the old handle must be copied before the
    // assignment replaces it.
    PaletteHandle previous = selected;
    selected = palette;
    return previous;
}

// Leaves only its entry in the calls; neither the canvas nor the selected palette changes.
void RealizePaletteIn(DrawingContext context) {
    Recorder.calls.push_back("RealizePaletteIn(" + ContextName(context) + ")");
}
