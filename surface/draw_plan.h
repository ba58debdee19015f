// What one drawing of the surface does, decided from sizes alone: whether the client area
// is cleared first, whether the image is copied at its own size or stretched, to which size,
// and which size the screen then shows.
#pragma once

#include <cstdint>

// How the drawing scales the image into the client area. The settings hold one; every
// other value draws nothing.
enum ScaleMode : int32_t {
    ShrinkIfLarger = 0,  // scaled down to fit when larger than the client area
    AlwaysScale = 1,     // scaled up or down to fit, keeping the aspect ratio
    NoScale = 2,         // at its own size, cut off by the client area
};

// The size of the most recent drawing on the screen.
struct DrawnSize {
    uint32_t width;
    uint32_t height;
};

// Larger than any drawing, so that the first one always clears the client area.
inline constexpr DrawnSize kNothingDrawnYet = {0xFFFFFFFF, 0xFFFFFFFF};

enum class DrawKind {
    Nothing,    // a mode outside the table, or an image without pixels
    Unscaled,   // copied at its own size, cut off by the client area
    Stretched,  // scaled by one factor for both axes
};

struct DrawPlan {
    DrawKind kind;
    bool clear;      // fill the whole client area black before drawing
    uint32_t width;  // destination size
    uint32_t height;
    DrawnSize drawn;  // what the screen shows afterwards: the next drawing's `last`
};

// `mode` is a ScaleMode; every other value draws nothing and keeps `last`.
DrawPlan PlanDrawing(uint32_t clientWidth, uint32_t clientHeight, uint32_t imageWidth,
                     uint32_t imageHeight, int32_t mode, DrawnSize last);
