// The backend's own scale, against a reference worked out here in floating point: a shrink
// is the mean of the area each output pixel covers, an enlargement the linear blend of the
// two nearest source pixels. Every output level is within one of the reference's.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "platform/qt/qt_scaling.h"

namespace {

// A bitmap in plain memory, of noise, so that every weight shows in the result.
struct NoiseBitmap {
    NoiseBitmap(int32_t width, int32_t height, uint16_t depth, bool topDown, unsigned seed) {
        stride = DibStride(width, depth);
        pixels.resize(stride * static_cast<uint64_t>(height));
        std::mt19937 random(seed);
        for (uint8_t& byte : pixels) {
            byte = static_cast<uint8_t>(random());
        }
        bitmap.width = width;
        bitmap.height = topDown ? -height : height;
        bitmap.bitCount = depth;
        bitmap.stride = stride;
        bitmap.pixels = pixels.data();
        if (depth == 8) {
            bitmap.colorCount = 256;
            for (int i = 0; i < 256; ++i) {
                bitmap.colors[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i * 7), 0};
            }
        }
    }
    // Channel c (0 blue, 1 green, 2 red) of pixel (x, y) counted from the top; black beyond.
    double Level(int64_t x, int64_t y, int c) const {
        const int64_t rows = bitmap.height < 0 ? -bitmap.height : bitmap.height;
        if (x < 0 || y < 0 || x >= bitmap.width || y >= rows) {
            return 0;
        }
        const int64_t stored = bitmap.height < 0 ? y : rows - 1 - y;
        const uint8_t* p = pixels.data() + static_cast<uint64_t>(stored) * stride;
        if (bitmap.bitCount == 8) {
            const RgbQuad& q = bitmap.colors[p[x]];
            return c == 0 ? q.blue : c == 1 ? q.green : q.red;
        }
        return p[3 * x + c];
    }

    uint64_t stride;
    std::vector<uint8_t> pixels;
    PlatformBitmap bitmap{};
};

// The reference weights of output pixel d along an axis: (source index, weight) pairs.
std::vector<std::pair<int64_t, double>> ReferenceWeights(int64_t source, int64_t output,
                                                         int64_t d) {
    std::vector<std::pair<int64_t, double>> weights;
    const double scale = static_cast<double>(source) / static_cast<double>(output);
    if (source > output) {
        const double low = d * scale;
        const double high = (d + 1) * scale;
        for (auto i = static_cast<int64_t>(low); i < high; ++i) {
            const double covered = std::min(high, i + 1.0) - std::max(low, static_cast<double>(i));
            if (covered > 0) {
                weights.push_back({i, covered / scale});
            }
        }
    } else {
        const double centre = std::clamp((d + 0.5) * scale - 0.5, 0.0, source - 1.0);
        const auto first = static_cast<int64_t>(centre);
        const double fraction = centre - static_cast<double>(first);
        weights.push_back({first, 1 - fraction});
        if (first + 1 < source) {
            weights.push_back({first + 1, fraction});
        }
    }
    return weights;
}

struct ScaleCase {
    const char* name;
    int32_t width;  // of the bitmap
    int32_t height;
    uint16_t depth;
    bool topDown;
    SourceArea source;
    QSize size;  // of the whole output
    QRect part;  // of the output, made
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class Scales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scales, AreWithinOneLevelOfTheReference) {
    const ScaleCase& c = GetParam();
    const NoiseBitmap noise(c.width, c.height, c.depth, c.topDown, 7);
    const QImage scaled = ScaleBitmapPart(noise.bitmap, c.source, c.size, c.part);
    ASSERT_EQ(scaled.size(), c.part.size());
    int worst = 0;
    for (int y = 0; y < c.part.height(); ++y) {
        const auto down = ReferenceWeights(c.source.height, c.size.height(), c.part.top() + y);
        for (int x = 0; x < c.part.width(); ++x) {
            const auto across = ReferenceWeights(c.source.width, c.size.width(), c.part.left() + x);
            const QRgb pixel = scaled.pixel(x, y);
            const int got[3] = {qBlue(pixel), qGreen(pixel), qRed(pixel)};
            for (int channel = 0; channel < 3; ++channel) {
                double want = 0;
                for (const auto& [j, wy] : down) {
                    for (const auto& [i, wx] : across) {
                        want += wy * wx * noise.Level(c.source.x + i, c.source.y + j, channel);
                    }
                }
                const int off = std::abs(got[channel] - static_cast<int>(std::lround(want)));
                worst = std::max(worst, off);
                ASSERT_LE(off, 1) << "pixel " << x << "," << y << " channel " << channel << ": "
                                  << got[channel] << " for " << want;
            }
        }
    }
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scaling, Scales,
    ::testing::Values(
        // Not a whole ratio either way: every tap has partial ends.
        ScaleCase{"ShrinkBothWays", 97, 61, 24, true, {0, 0, 97, 61}, {23, 17}, {0, 0, 23, 17}},
        ScaleCase{
            "ShrinkBottomUpRows", 50, 40, 24, false, {0, 0, 50, 40}, {13, 11}, {0, 0, 13, 11}},
        ScaleCase{"EnlargeBothWays", 7, 5, 24, true, {0, 0, 7, 5}, {30, 19}, {0, 0, 30, 19}},
        ScaleCase{"ShrinkOneWayEnlargeTheOther",
                  60,
                  6,
                  24,
                  true,
                  {0, 0, 60, 6},
                  {17, 20},
                  {0, 0, 17, 20}},
        // More rows to a tap than the vectors add up at once.
        ScaleCase{
            "ShrinkByThreeHundredDown", 9, 600, 24, true, {0, 0, 9, 600}, {4, 2}, {0, 0, 4, 2}},
        // Rows whose bytes do not fill the vectors, and an output of one pixel.
        ScaleCase{"ToOnePixel", 5, 3, 24, true, {0, 0, 5, 3}, {1, 1}, {0, 0, 1, 1}},
        // Colours from a table, read through the conversion of rows.
        ScaleCase{"IndexedColours", 45, 33, 8, false, {0, 0, 45, 33}, {20, 9}, {0, 0, 20, 9}},
        // Beyond the bitmap is black.
        ScaleCase{
            "SourceBeyondTheBitmap", 20, 20, 24, true, {-5, 10, 30, 20}, {12, 8}, {0, 0, 12, 8}},
        // Only what the window shows is made, and it is that part of the whole.
        ScaleCase{"APartOfTheOutput", 90, 70, 24, true, {0, 0, 90, 70}, {40, 30}, {11, 7, 20, 9}},
        // Large enough to be made in bands on several threads.
        ScaleCase{"InBands", 1000, 700, 24, true, {0, 0, 1000, 700}, {151, 103}, {0, 0, 151, 103}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(Scaling, ShrinkTapsShareEachSourcePixelOutWhole) {
    // Along one axis every source pixel gives all of its weight to the output pixels that
    // cover it: nothing is lost at the joins, and nothing counted twice.
    for (const auto& [source, output] : std::vector<std::pair<int64_t, int64_t>>{
             {7, 3}, {4000, 720}, {3000, 539}, {33000, 480}, {100000, 641}}) {
        std::vector<uint64_t> given(static_cast<size_t>(source), 0);
        for (const AxisTap& tap : AxisTaps(source, output, 0, output)) {
            uint64_t sum = 0;
            for (int64_t k = 0; k < tap.count; ++k) {
                const uint32_t weight = k == 0               ? tap.firstWeight
                                        : k == tap.count - 1 ? tap.lastWeight
                                                             : tap.middleWeight;
                given[static_cast<size_t>(tap.first + k)] += weight;
                sum += weight;
            }
            ASSERT_EQ(sum, kWholeWeight) << source << " to " << output;
        }
        // Each output pixel covers source/output source pixels: a source pixel weighs
        // output/source of an output pixel, within the rounding of its two taps.
        const double expected = static_cast<double>(kWholeWeight) * output / source;
        for (const uint64_t weight : given) {
            EXPECT_NEAR(static_cast<double>(weight), expected, 2.0 + expected * 0.002)
                << source << " to " << output;
        }
    }
}

}  // namespace
