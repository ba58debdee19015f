#include "surface/draw_plan.h"

#include "surface/extended_arithmetic.h"

namespace {

// The clearing rule of both kinds: clear only when the new drawing is narrower or lower
// than the previous one, whose edges would otherwise stay visible.
DrawPlan Draw(DrawKind kind, uint32_t width, uint32_t height, DrawnSize last) {
    const bool clear = width < last.width || height < last.height;
    return {kind, clear, width, height, {width, height}};
}

DrawPlan Scaled(uint32_t clientWidth, uint32_t clientHeight, uint32_t imageWidth,
                uint32_t imageHeight, DrawnSize last) {
    const double scaleX = ExtendedQuotient(clientWidth, imageWidth);
    const double scaleY = ExtendedQuotient(clientHeight, imageHeight);
    const double scale = scaleY < scaleX ? scaleY : scaleX;
    if (scale == 1.0) {
        return Draw(DrawKind::Unscaled, imageWidth, imageHeight, last);
    }
    return Draw(DrawKind::Stretched, ExtendedProductTruncated(imageWidth, scale),
                ExtendedProductTruncated(imageHeight, scale), last);
}

}  // namespace

DrawPlan PlanDrawing(uint32_t clientWidth, uint32_t clientHeight, uint32_t imageWidth,
                     uint32_t imageHeight, int32_t mode, DrawnSize last) {
    // A surface always has pixels; a zero size would only divide by zero.
    if (imageWidth == 0 || imageHeight == 0) {
        return {DrawKind::Nothing, false, 0, 0, last};
    }
    switch (mode) {
        case ShrinkIfLarger:
            if (imageWidth > clientWidth || imageHeight > clientHeight) {
                return Scaled(clientWidth, clientHeight, imageWidth, imageHeight, last);
            }
            return Draw(DrawKind::Unscaled, imageWidth, imageHeight, last);
        case AlwaysScale:
            return Scaled(clientWidth, clientHeight, imageWidth, imageHeight, last);
        case NoScale:
            return Draw(DrawKind::Unscaled, imageWidth, imageHeight, last);
        default:
            return {DrawKind::Nothing, false, 0, 0, last};
    }
}
