#include "shell/window_sizing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/core_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class SizingTest : public CoreTest {
  protected:
    static Calls Resizes() {
        Calls resizes;
        for (const std::string& call : Recorder.calls) {
            if (call.rfind("ResizeWindow", 0) == 0) {
                resizes.push_back(call);
            }
        }
        return resizes;
    }
};

// The estimate's style lacks the sizing border (3 instead of 5 a side), and at 636 pixels
// the menu bar wraps onto a second line that the estimate did not count.
TEST_F(SizingTest, TheMeasuredCorrectionMakesUpForWhatTheEstimateMissed) {
    // The estimate is 640 + 2*3 = 646 by 480 + 2*3 + 24 + 15 = 525. With 5 a side and two menu
    // lines that leaves a client area of 636 by 461, so 4 and 19 are added: 650 by 544.
    Recorder.frame = {3, 5, 24, 15, 700, 0};
    Recorder.calls.clear();
    EXPECT_EQ(SetClientSize(TestWindow(), 640, 480), 1);
    EXPECT_EQ(Recorder.calls, (Calls{"EstimateWindowRect(0x80CA0000,menu)", "ResizeWindow(646,525)",
                                     "ReadClientRect", "ReadWindowRect", "ResizeWindow(650,544)"}));
    EXPECT_EQ(ClientWidth(), 640);
    EXPECT_EQ(ClientHeight(), 480);
}

TEST_F(SizingTest, TheEstimateIsTheOuterSizeForExactlyTheWantedClientArea) {
    // Default frame: 3 a side for the estimate's style, a 23 caption and a 20 menu line.
    Recorder.calls.clear();
    SetClientSize(TestWindow(), 640, 480);
    EXPECT_EQ(Resizes()[0], "ResizeWindow(646,529)");
    EXPECT_EQ(ClientWidth(), 640);
    EXPECT_EQ(ClientHeight(), 480);
}

TEST_F(SizingTest, SizingNeverMovesTheWindow) {
    Recorder.window.x = 120;
    Recorder.window.y = 45;
    SetClientSize(TestWindow(), 300, 200);
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 50, 60, 24, 1), 1);
    ViewSettings.sizeSync = 1;
    FitWindowToImage(TestWindow(), &Surface);
    EXPECT_EQ(ClientWidth(), 50);
    EXPECT_EQ(Recorder.window.x, 120);
    EXPECT_EQ(Recorder.window.y, 45);
}

TEST_F(SizingTest, AWindowAtItsMinimumWidthStaysWiderThanTheImage) {
    Recorder.frame.minimumWidth = 200;
    SetClientSize(TestWindow(), 50, 40);
    // The outer width stops at 200, and the real border takes 4 a side, which leaves 192 instead
    // of 50.
    EXPECT_EQ(ClientWidth(), 200 - 2 * 4);
    EXPECT_EQ(ClientHeight(), 40);
}

// At the minimum width a menu bar of four items takes four lines, more than the estimate's
// height leaves it: the first measure finds a client area of no height, which tells nothing
// of the frame. The window is made taller until the client area shows, then corrected:
// the picture's height exactly, at the minimum width (as Wine's frame does for 8 x 8).
TEST_F(SizingTest, AMenuBarThatTakesAllTheHeightAtTheMinimumWidthStillLeavesThePicturesHeight) {
    Recorder.frame = {3, 4, 23, 19, 300, 112};
    Recorder.frame.menuWrapLines = 4;
    SetClientSize(TestWindow(), 8, 8);
    EXPECT_EQ(ClientWidth(), 112 - 2 * 4);
    EXPECT_EQ(ClientHeight(), 8);
}

struct FitCase {
    const char* name;
    int32_t sizeSync;
    bool image;
    int32_t clientWidth;  // afterwards
    int32_t clientHeight;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class Fit : public SizingTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Fit, SizesToTheImageOnlyWithSizeSyncOnAndAnImageShown) {
    const FitCase& c = GetParam();
    if (c.image) {
        ASSERT_EQ(ZBmake(TestWindow(), &Surface, 321, 123, 24, 1), 1);
    }
    ViewSettings.sizeSync = c.sizeSync;
    Recorder.calls.clear();
    FitWindowToImage(TestWindow(), &Surface);
    EXPECT_EQ(ClientWidth(), c.clientWidth);
    EXPECT_EQ(ClientHeight(), c.clientHeight);
    // A width of 640 stands for "not resized" here, so a case that really fits an image must
    // expect another width.
    EXPECT_EQ(Resizes().empty(), c.clientWidth == 640);
}

// Only a size-sync of exactly 1 resizes: 2 leaves the window alone, although the menu item is
// marked for it.
INSTANTIATE_TEST_SUITE_P(Settings, Fit,
                         ::testing::Values(FitCase{"onWithImage", 1, true, 321, 123},
                                           FitCase{"offWithImage", 0, true, 640, 480},
                                           FitCase{"onWithoutImage", 1, false, 640, 480},
                                           FitCase{"notOneWithImage", 2, true, 640, 480}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
