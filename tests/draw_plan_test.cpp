#include "surface/draw_plan.h"

#include <gtest/gtest.h>

#include "shell/view_settings.h"

namespace {

struct PlanCase {
    const char* name;
    uint32_t imageWidth;
    uint32_t imageHeight;
    int32_t mode;
    DrawKind kind;
    uint32_t width;
    uint32_t height;
    uint32_t clientWidth = 640;
    uint32_t clientHeight = 480;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkedTable : public ::testing::TestWithParam<PlanCase> {};

// The worked results for a 640 x 480 client area, and sizes where only the x87's roundings
// give the right pixel, each drawn over an earlier drawing of the whole client area so that
// only the kind and the size are in question here.
TEST_P(WorkedTable, GivesTheKindAndTheTruncatedSize) {
    const PlanCase& c = GetParam();
    const DrawPlan plan = PlanDrawing(c.clientWidth, c.clientHeight, c.imageWidth, c.imageHeight,
                                      c.mode, {c.clientWidth, c.clientHeight});
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ(plan.drawn.width, c.width);
    EXPECT_EQ(plan.drawn.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    ClientAreas, WorkedTable,
    ::testing::Values(
        PlanCase{"shrink800x600", 800, 600, ShrinkIfLarger, DrawKind::Stretched, 640, 480},
        PlanCase{"shrink1000x1000", 1000, 1000, ShrinkIfLarger, DrawKind::Stretched, 479, 479},
        PlanCase{"shrink1920x1080", 1920, 1080, ShrinkIfLarger, DrawKind::Stretched, 639, 359},
        PlanCase{"shrink1280x960", 1280, 960, ShrinkIfLarger, DrawKind::Stretched, 640, 480},
        PlanCase{"shrink700x480", 700, 480, ShrinkIfLarger, DrawKind::Stretched, 639, 438},
        // Taller than the client area, not wider.
        PlanCase{"shrink480x700", 480, 700, ShrinkIfLarger, DrawKind::Stretched, 329, 480},
        PlanCase{"shrinkFits320x240", 320, 240, ShrinkIfLarger, DrawKind::Unscaled, 320, 240},
        PlanCase{"shrinkExactFit640x480", 640, 480, ShrinkIfLarger, DrawKind::Unscaled, 640, 480},
        PlanCase{"always320x240", 320, 240, AlwaysScale, DrawKind::Stretched, 640, 480},
        PlanCase{"always100x100", 100, 100, AlwaysScale, DrawKind::Stretched, 479, 479},
        PlanCase{"alwaysFactorOne640x240", 640, 240, AlwaysScale, DrawKind::Unscaled, 640, 240},
        PlanCase{"none800x600", 800, 600, NoScale, DrawKind::Unscaled, 800, 600},
        PlanCase{"none320x240", 320, 240, NoScale, DrawKind::Unscaled, 320, 240},
        // 302 / 2383 rounded to 64 bits and then to a double is one unit above the double
        // nearest the quotient, and that unit gives the last pixel: 302, not 301. Across
        // and down, so that each factor is seen to be rounded so.
        PlanCase{"widthNeedsTheX87Quotient", 2383, 100, ShrinkIfLarger, DrawKind::Stretched, 302,
                 12, 302, 480},
        PlanCase{"heightNeedsTheX87Quotient", 100, 2383, AlwaysScale, DrawKind::Stretched, 12, 302,
                 640, 302}),
    [](const auto& info) { return info.param.name; });

TEST(DrawPlan, ClearsOnlyWhenTheNewDrawingIsNarrowerOrLower) {
    // The first drawing after start, whatever the mode.
    for (int32_t mode : {ShrinkIfLarger, AlwaysScale, NoScale}) {
        EXPECT_TRUE(PlanDrawing(640, 480, 320, 240, mode, kNothingDrawnYet).clear) << mode;
    }
    // The same image again covers the old drawing.
    const DrawPlan first = PlanDrawing(640, 480, 1920, 1080, ShrinkIfLarger, kNothingDrawnYet);
    EXPECT_FALSE(PlanDrawing(640, 480, 1920, 1080, ShrinkIfLarger, first.drawn).clear);
    // Narrower only, lower only, larger in both.
    EXPECT_TRUE(PlanDrawing(640, 480, 300, 240, NoScale, {320, 240}).clear);
    EXPECT_TRUE(PlanDrawing(640, 480, 320, 200, NoScale, {320, 240}).clear);
    EXPECT_FALSE(PlanDrawing(640, 480, 400, 300, NoScale, {320, 240}).clear);
}

TEST(DrawPlan, NoScaleAfterAlwaysScaleWithASmallerImageClears) {
    const DrawPlan scaled = PlanDrawing(640, 480, 320, 240, AlwaysScale, kNothingDrawnYet);
    ASSERT_EQ(scaled.kind, DrawKind::Stretched);
    const DrawPlan unscaled = PlanDrawing(640, 480, 320, 240, NoScale, scaled.drawn);
    EXPECT_TRUE(unscaled.clear);
    EXPECT_EQ(unscaled.kind, DrawKind::Unscaled);
    EXPECT_EQ(unscaled.drawn.width, 320u);
}

TEST(DrawPlan, AnUnscaledDrawingRecordsTheWholeImageEvenWhereItIsCutOff) {
    const DrawPlan cut = PlanDrawing(640, 480, 800, 600, NoScale, kNothingDrawnYet);
    EXPECT_EQ(cut.drawn.width, 800u);
    EXPECT_EQ(cut.drawn.height, 600u);
    const DrawPlan shrunk = PlanDrawing(640, 480, 800, 600, ShrinkIfLarger, cut.drawn);
    EXPECT_TRUE(shrunk.clear);
    EXPECT_EQ(shrunk.kind, DrawKind::Stretched);
    EXPECT_EQ(shrunk.width, 640u);
}

TEST(DrawPlan, AZeroSizedClientAreaDrawsNothingVisibleAndThenDoesNotClear) {
    for (const auto& [width, height] : {std::pair{0u, 480u}, std::pair{640u, 0u}}) {
        const DrawPlan zero = PlanDrawing(width, height, 320, 240, AlwaysScale, {320, 240});
        EXPECT_EQ(zero.kind, DrawKind::Stretched);
        EXPECT_TRUE(zero.clear);
        EXPECT_EQ(zero.width, 0u);
        EXPECT_EQ(zero.height, 0u);
        EXPECT_EQ(zero.drawn.width, 0u);
        EXPECT_EQ(zero.drawn.height, 0u);
        EXPECT_FALSE(PlanDrawing(640, 480, 320, 240, AlwaysScale, zero.drawn).clear);
    }
    // Shrinking: any image is larger than nothing.
    EXPECT_EQ(PlanDrawing(0, 0, 5, 5, ShrinkIfLarger, kNothingDrawnYet).width, 0u);
}

TEST(DrawPlan, AModeOutsideTheTableDrawsAndClearsNothingAndKeepsTheLastSize) {
    for (int32_t mode : {-1, 3, 100}) {
        const DrawPlan plan = PlanDrawing(640, 480, 320, 240, mode, {123, 45});
        EXPECT_EQ(plan.kind, DrawKind::Nothing) << mode;
        EXPECT_FALSE(plan.clear);
        EXPECT_EQ(plan.drawn.width, 123u);
        EXPECT_EQ(plan.drawn.height, 45u);
    }
}

}  // namespace
