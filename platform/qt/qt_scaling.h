// Scaling a bitmap's pixels straight from its own memory: each output row is made from the
// source rows it covers, so a scale costs memory for the output and a few rows, never a
// copy of the whole picture in another format.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "platform/qt/qt_weighed_rows.h"

// The taps of the output pixels [from, to) when `sourceLength` pixels become
// `outputLength`. Shrinking averages over the area each output pixel covers, so that fine
// detail turns into its mean instead of aliasing; enlarging interpolates linearly between
// the two nearest source pixels.
std::vector<AxisTap> AxisTaps(int64_t sourceLength, int64_t outputLength, int64_t from, int64_t to);

// A rectangle of a bitmap, in pixels from its top-left corner; it may reach beyond it.
struct SourceArea {
    int64_t x;
    int64_t y;
    int64_t width;
    int64_t height;
    bool operator==(const SourceArea&) const = default;
};

// The part `part` (in output coordinates) of the bitmap's source area scaled to `size`, as
// an RGB32 image of the part's size. What the source area holds beyond the bitmap counts as
// black. Null when there is no memory for it.
QImage ScaleBitmapPart(const PlatformBitmap& bitmap, const SourceArea& source, const QSize& size,
                       const QRect& part);
