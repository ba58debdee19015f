// The queue's rules for files of several frames, and for a heap that runs out, with the
// loader and the heap of fake_loader.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_loader.h"
#include "tests/support/viewer_fixture.h"

namespace {

using Titles = std::vector<std::string>;

// Runs the viewer's queue against a fake loader and heap, so that files can have several frames
// and a chosen load or allocation can fail. Each test describes its files in Fakes, acts through
// drops, clicks, keys or commands, and compares the recorded titles, boxes and calls with the
// state of Queue. Fakes is shared, so it is reset before the base set-up, and live entries are
// counted only after the base tear-down has run.
class SeamTest : public ViewerTest {
  protected:
    void SetUp() override {
        Fakes = FakeFiles{};
        ViewerTest::SetUp();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        EXPECT_EQ(Fakes.liveEntries, 0);
    }
};

TEST_F(SeamTest, AFileOfThreeFramesWalksThemAndThenGivesWayToTheNext) {
    Fakes.files["w"] = {3, false};
    // The last path dropped ends up at the head, so w is shown first, and at once: the two clicks
    // below bring frames 2 and 3.
    Drop({"a", "w"});
    Send(Message::LeftButtonDown);
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Queue.count, 1);  // removed after its last frame
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Recorder.titles,
              (Titles{"(2):[1/3]|w", "(2):[2/3]|w", "(2):[3/3]|w", "(1):[1/1]|a"}));
    // Each step loads just the frame it shows, and the next file begins at frame 1.
    EXPECT_EQ(Fakes.framesAsked, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(CallsStartingWith("CopyImage"), 4);
}

TEST_F(SeamTest, ANextFileStepRemovesAShownEntryBeforeLoading) {
    Fakes.files["w"] = {3, false};
    Drop({"a", "w"});
    Send(Message::RightButtonDown);
    // The left number is the queue's count when the title is made: 2 with w, then 1, which shows
    // that w was gone before a was loaded.
    EXPECT_EQ(Recorder.titles, (Titles{"(2):[1/3]|w", "(1):[1/1]|a"}));
    EXPECT_EQ(Queue.count, 0);
}

TEST_F(SeamTest, ANextFileStepWithNothingBehindTheShownEntryKeepsTheTitle) {
    Fakes.files["w"] = {3, false};
    Drop({"w"});
    // Forgets the calls of the first showing, so that the count below covers only the Return step.
    Recorder.calls.clear();
    Key(VirtualKey::Return);
    EXPECT_EQ(Recorder.titles, (Titles{"(1):[1/3]|w"}));
    // The entry is removed even though nothing can replace it; only the title stays, until the
    // next click finds the queue empty.
    EXPECT_EQ(Queue.head, nullptr);
    EXPECT_EQ(Queue.count, 0);
    EXPECT_EQ(CallsStartingWith("GetWindowContext"), 0);  // result 0: nothing drawn
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "No Data");
}

// An entry that becomes the head again, once a file put in front of it was shown, starts from
// its first frame.
TEST_F(SeamTest, AFileBeingShownStartsAgainOnceTheFileInFrontOfItIsDone) {
    Fakes.files["w"] = {3, false};
    Drop({"w"});
    Drop({"v"});
    Send(Message::LeftButtonDown);
    // v goes in front of w, which waits at the count of 2. Once v is done, w comes back with frame
    // 1, not frame 2.
    EXPECT_EQ(Recorder.titles, (Titles{"(1):[1/3]|w", "(2):[1/1]|v", "(1):[1/3]|w"}));
    EXPECT_EQ(Fakes.framesAsked, (std::vector<int>{1, 1, 1}));
}

// What adds nothing to the queue still ends in its NextFile step.
enum class AddsNothing { EmptyDrop, OpenWithFailedPush };

class StepAfter : public SeamTest, public ::testing::WithParamInterface<AddsNothing> {};

TEST_P(StepAfter, AddingNothingGoesOnPastTheFileBeingShown) {
    Fakes.files["w"] = {3, false};
    Drop({"a", "w"});
    if (GetParam() == AddsNothing::EmptyDrop) {
        Drop({});
    } else {
        // The number is the zero-based index of the allocation to fail, so the count made so far
        // selects the very next one.
        Fakes.failAllocation = Fakes.allocations;
        Recorder.dialogAnswers = {{true, "v.QGF"}};
        Command(kCommandLoadFile);
        EXPECT_EQ(BoxTexts(), "Memory allocation Error Not Enough Memory");
    }
    // Both ways give the same result: w is dropped after its first frame and a takes its place.
    EXPECT_EQ(Recorder.titles, (Titles{"(2):[1/3]|w", "(1):[1/1]|a"}));
    EXPECT_EQ(Queue.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, StepAfter,
                         ::testing::Values(AddsNothing::EmptyDrop, AddsNothing::OpenWithFailedPush),
                         [](const auto& info) {
                             return info.param == AddsNothing::EmptyDrop ? "emptyDrop"
                                                                         : "openWithFailedPush";
                         });

TEST_F(SeamTest, AFrameThatFailsToLoadRemovesItsEntry) {
    Fakes.files["w"] = {3, false};
    Drop({"a", "w"});
    // Switched on after frame 1 was shown, so it is the load of frame 2 that fails.
    Fakes.files["w"].fails = true;
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "Error|w");
    EXPECT_EQ(BoxTexts(), "Error : fake failure");
    // The failed entry is already gone, so this click goes to a rather than trying w again.
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "(1):[1/1]|a");
}

TEST_F(SeamTest, AFailedPushShowsTheMemoryBoxAndTheRestOfTheDropGoesOn) {
    Fakes.failAllocation = 1;  // the second path of the drop
    Drop({"x", "y", "z"});
    EXPECT_EQ(BoxTexts(), "Memory allocation Error Not Enough Memory");
    // x and z were queued without y, so z shows a count of 2.
    EXPECT_EQ(Recorder.titles, (Titles{"(2):[1/1]|z"}));
    EXPECT_EQ(Queue.count, 1);
    Send(Message::LeftButtonDown);
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Recorder.titles, (Titles{"(2):[1/1]|z", "(1):[1/1]|x", "No Data"}));
}

TEST_F(SeamTest, AFailedPushFromTheOpenDialogStillSteps) {
    Fakes.failAllocation = 0;
    Recorder.dialogAnswers = {{true, "v.QGF"}};
    Command(kCommandLoadFile);
    EXPECT_EQ(BoxTexts(), "Memory allocation Error Not Enough Memory");
    // The step runs although nothing was added, and finds an empty queue.
    EXPECT_EQ(Title(), "No Data");
}

// Save names are numbered by the shown frame, padded by the file's frame count.
TEST_F(SeamTest, SavingAFrameNumbersTheFileName) {
    // Each case saves frame 3. A count of 12 pads the number to two digits and 150 to three, while
    // 1000 gets no padding.
    const struct {
        int frames;
        const char* expected;
    } cases[] = {{12, "photo_03.BMP"}, {150, "photo_003.BMP"}, {1000, "photo_3.BMP"}};
    const std::string photo = dir.File("photo.qgf");
    bool first = true;
    for (const auto& c : cases) {
        Fakes.files[photo] = {c.frames, false};
        Drop({photo});
        Send(Message::LeftButtonDown);
        Send(Message::LeftButtonDown);
        ASSERT_EQ(Surface.frameIndex, 3);
        if (first) {
            // Only the first save needs an answer: the later ones open no dialog, as the count at
            // the end confirms.
            Recorder.dialogAnswers = {{true, ""}};  // the proposal as it stands
            first = false;
        }
        Key(VirtualKey::E);
        EXPECT_TRUE(std::filesystem::exists(dir.File(c.expected))) << c.expected;
        EXPECT_EQ(Title(), photo + " is saved.");
        // Discards the remaining frames, so the next case drops its file into an empty queue.
        Send(Message::RightButtonDown);  // on to the next file
    }
    EXPECT_EQ(Recorder.dialogs.size(), 1u);
}

}  // namespace
