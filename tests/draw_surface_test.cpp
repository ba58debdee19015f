/*
 * Draws surfaces into a recorded window and checks two things: the list of platform calls, and the
 * pixels those calls leave on the window's canvas. A test makes an image filled with a
 * position-dependent pattern, draws it in some scale mode, then compares. LastDrawnSize carries
 * over from one drawing to the next and decides whether the next one blacks out the client area
 * first, so the order of drawings within a test matters.
 */
#include "surface/draw_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/core_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// A colour of its own for every pixel of an image up to 4096 pixels wide.
CanvasColor PatternColor(int32_t x, int32_t y) {
    // The colour is 0xRRGGBB. Red repeats every 256 columns and green every 256 rows, since 37 and
    // 53 are odd; blue tells the repeats apart, with x / 256 in its high four bits. Pixel (300, 2)
    // gives red 11111 & 0xFF = 0x67, green 0x71 and blue 0x10.
    return static_cast<CanvasColor>((x * 37 + 11) & 0xFF) << 16 |
           static_cast<CanvasColor>((y * 53 + 7) & 0xFF) << 8 |
           static_cast<CanvasColor>((x / 256 * 16 + y / 256) & 0xFF);
}

class DrawTest : public CoreTest {
  protected:
    // A top-down 24-bit image with the pattern, as the loader makes it.
    void MakeImage(int32_t width, int32_t height) {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(ZBmake(TestWindow(), &Surface, width, height, 24, 1), 1);
        // Rows are stepped by the surface's stride, not by width * 3, so padding at the end of a
        // row does not shift the pattern.
        const uint64_t stride = SurfaceStride(&Surface);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = Surface.pixels + y * stride + x * 3;
                const CanvasColor c = PatternColor(x, y);
                // Pixels are stored blue first, while the canvas colour has blue in its lowest
                // byte.
                p[0] = c & 0xFF;
                p[1] = c >> 8 & 0xFF;
                p[2] = c >> 16 & 0xFF;
            }
        }
        // Drops the calls made while building the image, so a test sees only those of its drawing.
        Recorder.calls.clear();
    }

    // The drawing calls of the last DrawSurface, without the context bookkeeping.
    static Calls DrawingCalls() {
        // Reading also empties the log: a second call returns only what was drawn since the first.
        Calls calls;
        for (const std::string& call : Recorder.calls) {
            if (call != "GetWindowContext" && call != "ReleaseWindowContext" &&
                call != "ReadClientRect") {
                calls.push_back(call);
            }
        }
        Recorder.calls.clear();
        return calls;
    }

    static CanvasColor At(int32_t x, int32_t y) { return Recorder.window.canvas.At(x, y); }
};

TEST_F(DrawTest, FirstDrawingClearsThenCopiesAtTheTopLeft) {
    MakeImage(3, 2);
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    EXPECT_EQ(DrawingCalls(),
              (Calls{"FillBlack(window,0,0,640,480)", "CopyImage(window,0,0,3,2,0,0)"}));
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(At(x, y), PatternColor(x, y)) << x << "," << y;
        }
    }
    // Just right of and just below the 3 x 2 image, then the far corner: the clear must reach
    // everything the copy does not.
    EXPECT_EQ(At(3, 0), kBlack);
    EXPECT_EQ(At(0, 2), kBlack);
    EXPECT_EQ(At(639, 479), kBlack);
    EXPECT_EQ(LastDrawnSize.width, 3u);
    EXPECT_EQ(LastDrawnSize.height, 2u);
}

TEST_F(DrawTest, TheSameImageTwiceClearsNothingTheSecondTime) {
    MakeImage(1920, 1080);
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    Recorder.calls.clear();
    // The drawing covers columns 0 to 638 and rows 0 to 358, so this one marked pixel lies outside
    // it and survives only if nothing is cleared.
    Recorder.window.canvas.Fill({639, 400, 640, 401}, 0x123456);  // beside the drawing
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    EXPECT_EQ(DrawingCalls(), (Calls{"StretchImage(window,0,0,639,359,0,0,1920,1080)"}));
    EXPECT_EQ(At(639, 400), 0x123456u);
}

TEST_F(DrawTest, StretchingTakesTheNearestSourcePixel) {
    SetTestClientArea(8, 6);
    MakeImage(4, 3);
    DrawSurface(TestWindow(), &Surface, AlwaysScale);
    EXPECT_EQ(DrawingCalls(),
              (Calls{"FillBlack(window,0,0,8,6)", "StretchImage(window,0,0,8,6,0,0,4,3)"}));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            // Both factors are 2, so each source pixel fills a 2 x 2 block: (5, 3) shows source
            // pixel (2, 1).
            EXPECT_EQ(At(x, y), PatternColor(x / 2, y / 2)) << x << "," << y;
        }
    }
}

TEST_F(DrawTest, NoScaleShowsTheTopLeftOfALargerImage) {
    MakeImage(800, 600);
    DrawSurface(TestWindow(), &Surface, NoScale);
    EXPECT_EQ(DrawingCalls(),
              (Calls{"FillBlack(window,0,0,640,480)", "CopyImage(window,0,0,800,600,0,0)"}));
    EXPECT_EQ(At(0, 0), PatternColor(0, 0));
    EXPECT_EQ(At(639, 479), PatternColor(639, 479));
    // The full image width is recorded, not the 640 columns that were visible.
    EXPECT_EQ(LastDrawnSize.width, 800u);

    // Back to shrinking: the recorded full size makes this drawing clear first.
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    EXPECT_EQ(DrawingCalls(), (Calls{"FillBlack(window,0,0,640,480)",
                                     "StretchImage(window,0,0,640,480,0,0,800,600)"}));
}

TEST_F(DrawTest, NoScaleAfterAlwaysScaleWithASmallerImageClearsThenCopies) {
    MakeImage(320, 240);
    DrawSurface(TestWindow(), &Surface, AlwaysScale);
    EXPECT_EQ(At(639, 479), PatternColor(319, 239));
    // Called only to empty the log before the second drawing.
    DrawingCalls();
    DrawSurface(TestWindow(), &Surface, NoScale);
    EXPECT_EQ(DrawingCalls(),
              (Calls{"FillBlack(window,0,0,640,480)", "CopyImage(window,0,0,320,240,0,0)"}));
    EXPECT_EQ(At(639, 479), kBlack);  // no trace of the larger drawing
    EXPECT_EQ(At(319, 239), PatternColor(319, 239));
}

TEST_F(DrawTest, AZeroSizedClientAreaDrawsAtZeroSizeAndTheNextDrawingDoesNotClear) {
    MakeImage(320, 240);
    SetTestClientArea(0, 480);
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    // The zero width gives a factor of 0, which applies to both directions, so the height is 0 as
    // well although the client area is 480 high.
    EXPECT_EQ(DrawingCalls(),
              (Calls{"FillBlack(window,0,0,0,480)", "StretchImage(window,0,0,0,0,0,0,320,240)"}));
    EXPECT_EQ(LastDrawnSize.width, 0u);
    EXPECT_EQ(LastDrawnSize.height, 0u);
    SetTestClientArea(640, 480);
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    // 320 x 240 is not smaller than the recorded 0 x 0 in either direction, hence no FillBlack.
    EXPECT_EQ(DrawingCalls(), (Calls{"CopyImage(window,0,0,320,240,0,0)"}));
}

TEST_F(DrawTest, AnEmptySurfaceDrawsNothingAndKeepsTheLastSize) {
    // Arbitrary values, so that an unwanted write to the record would show.
    LastDrawnSize = {12, 34};
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    // Compares the raw log, since DrawingCalls would hide that the context is still taken and
    // released.
    EXPECT_EQ(Recorder.calls, (Calls{"GetWindowContext", "ReleaseWindowContext"}));
    EXPECT_EQ(LastDrawnSize.width, 12u);
    EXPECT_EQ(LastDrawnSize.height, 34u);
    EXPECT_EQ(At(0, 0), kUnpainted);
}

TEST_F(DrawTest, APaletteIsSelectedAndRealizedInBothContextsAndPutBack) {
    // Entries are blue, green, red, reserved: entry 0 appears on the canvas as 0x302010.
    Surface.colorTable[0] = {0x10, 0x20, 0x30, 0};
    Surface.colorTable[1] = {0xF0, 0xE0, 0xD0, 0};
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 2, 1, 8, 1), 1);
    Surface.pixels[0] = 1;
    Surface.pixels[1] = 0;
    Recorder.calls.clear();
    DrawSurface(TestWindow(), &Surface, ShrinkIfLarger);
    // Each palette is selected before it is realized, and both contexts get their earlier palette
    // back before the window context is released.
    EXPECT_EQ(Recorder.calls,
              (Calls{"GetWindowContext", "SelectPaletteInto(window,palette)",
                     "RealizePaletteIn(window)", "SelectPaletteInto(memory,palette)",
                     "RealizePaletteIn(memory)", "ReadClientRect", "FillBlack(window,0,0,640,480)",
                     "CopyImage(window,0,0,2,1,0,0)", "SelectPaletteInto(window,none)",
                     "SelectPaletteInto(memory,none)", "ReleaseWindowContext"}));
    EXPECT_EQ(At(0, 0), 0xD0E0F0u);
    EXPECT_EQ(At(1, 0), 0x302010u);
}

TEST_F(DrawTest, PaintingBeginsDrawsAndEnds) {
    MakeImage(10, 10);
    PaintSurface(TestWindow(), &Surface, ShrinkIfLarger);
    // The drawing takes a window context of its own between the begin and the end of painting.
    EXPECT_EQ(Recorder.calls,
              (Calls{"BeginWindowPaint", "GetWindowContext", "ReadClientRect",
                     "FillBlack(window,0,0,640,480)", "CopyImage(window,0,0,10,10,0,0)",
                     "ReleaseWindowContext", "EndWindowPaint"}));
    // A window left invalid would keep receiving paint messages from Windows.
    EXPECT_FALSE(Recorder.window.invalid);
}

}  // namespace
