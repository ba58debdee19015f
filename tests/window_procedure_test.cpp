/*
 * Feeds messages to the viewer's window procedure through the fixture's helpers (Command, Key,
 * Drop, Send) and compares what the Recorder noted, such as calls, titles, boxes and dialogs, with
 * what is expected. The cases cover the Option menu, the keys, the mouse buttons, drops, painting
 * and closing. ViewSettings, Queue, OpenPath and the Recorder are shared state, and the expected
 * values count on each test starting with size-sync off, ShrinkIfLarger, an empty queue and no
 * recorded calls. Where only a later step matters, a test clears the recorded calls or titles
 * after its preparation.
 */
#include "shell/window_procedure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/viewer_fixture.h"

namespace {

using Titles = std::vector<std::string>;

class ProcedureTest : public ViewerTest {
  protected:
    // The ids of the menu items whose last recorded state is on. Items set off are in the record
    // too, so they are filtered out. The ids come in the order the record gives them, and the
    // comparison with an expected list depends on that order.
    static std::vector<uint32_t> Checked() {
        std::vector<uint32_t> checked;
        for (const auto& [command, on] : Recorder.window.checks) {
            if (on) {
                checked.push_back(command);
            }
        }
        return checked;
    }
};

// The commands are sent in order, and the other fields are the state after the last one. In
// backToShrinking, 207 selects NoScale and 205 then returns to ShrinkIfLarger, so only 205 ends up
// marked.
struct OptionCase {
    const char* name;
    std::vector<uint32_t> commands;
    int32_t sizeSync;
    int32_t scaleMode;
    std::vector<uint32_t> checked;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name. Without it the struct would be shown as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionCommands : public ProcedureTest, public ::testing::WithParamInterface<OptionCase> {};

// With nothing shown an Option command changes the setting and its marks, and draws and
// sizes nothing.
TEST_P(OptionCommands, SetTheSettingAndTheCheckMarks) {
    const OptionCase& c = GetParam();
    for (uint32_t command : c.commands) {
        EXPECT_EQ(Command(command), 0);
    }
    EXPECT_EQ(ViewSettings.sizeSync, c.sizeSync);
    EXPECT_EQ(ViewSettings.scaleMode, c.scaleMode);
    EXPECT_EQ(Checked(), c.checked);
    EXPECT_EQ(CallsStartingWith("ResizeWindow"), 0);
    EXPECT_EQ(CallsStartingWith("GetWindowContext"), 0);
    EXPECT_EQ(CallsStartingWith("DefaultProcessing"), 0);
}

// Command 200 is a toggle: sent twice it takes size-sync from 0 to 1 and back to 0. The mode
// commands are choices, so 206 sent twice leaves AlwaysScale set. The two settings are
// independent, as bothOptions shows with 200 and 207 marked together.
INSTANTIATE_TEST_SUITE_P(
    Menu, OptionCommands,
    ::testing::Values(OptionCase{"sizeSyncOn", {200}, 1, ShrinkIfLarger, {200, 205}},
                      OptionCase{"sizeSyncOff", {200, 200}, 0, ShrinkIfLarger, {205}},
                      OptionCase{"alwaysScale", {206}, 0, AlwaysScale, {206}},
                      OptionCase{"noScale", {207}, 0, NoScale, {207}},
                      OptionCase{"backToShrinking", {207, 205}, 0, ShrinkIfLarger, {205}},
                      OptionCase{"alwaysThenShrink", {206, 205}, 0, ShrinkIfLarger, {205}},
                      OptionCase{"sameModeAgain", {206, 206}, 0, AlwaysScale, {206}},
                      OptionCase{"bothOptions", {200, 207}, 1, NoScale, {200, 207}}),
    [](const auto& info) { return info.param.name; });

struct CheckCase {
    const char* name;
    int32_t sizeSync;
    int32_t scaleMode;
    std::vector<std::string> calls;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckMarks : public ProcedureTest, public ::testing::WithParamInterface<CheckCase> {};

// Item 200 by size-sync, then the three mode items unchecked in their order, then the mark
// of the mode; a mode outside the table marks none of them.
TEST_P(CheckMarks, FollowTheSettingsInTheirOrder) {
    const CheckCase& c = GetParam();
    // The settings are written directly because no menu command could produce values such as
    // size-sync 2 or mode -1.
    ViewSettings.sizeSync = c.sizeSync;
    ViewSettings.scaleMode = c.scaleMode;
    UpdateOptionChecks(TestWindow());
    // The whole list is compared, so an extra, missing or reordered menu call fails the case.
    EXPECT_EQ(Recorder.calls, c.calls);
}

const std::vector<std::string> kUncheckModes = {"SetMenuCheck(205,off)", "SetMenuCheck(206,off)",
                                                "SetMenuCheck(207,off)"};

// Builds the expected calls of one update. CheckCalls("on", "207") gives five: 200 on, then 205,
// 206 and 207 off, then 207 on. A null mode leaves out the last one, for a mode that has no menu
// item.
std::vector<std::string> CheckCalls(const char* sizeSync, const char* mode) {
    std::vector<std::string> calls = {std::string("SetMenuCheck(200,") + sizeSync + ")"};
    calls.insert(calls.end(), kUncheckModes.begin(), kUncheckModes.end());
    if (mode != nullptr) {
        calls.push_back(std::string("SetMenuCheck(") + mode + ",on)");
    }
    return calls;
}

// Modes 3 and -1 lie just outside the valid modes on either side, so a table lookup without both
// bounds checks would show up here.
INSTANTIATE_TEST_SUITE_P(
    Settings, CheckMarks,
    ::testing::Values(CheckCase{"initial", 0, ShrinkIfLarger, CheckCalls("off", "205")},
                      CheckCase{"alwaysScale", 0, AlwaysScale, CheckCalls("off", "206")},
                      CheckCase{"noScaleWithSizeSync", 1, NoScale, CheckCalls("on", "207")},
                      // Any size-sync but 0 is on.
                      CheckCase{"sizeSyncTwo", 2, ShrinkIfLarger, CheckCalls("on", "205")},
                      CheckCase{"modeThree", 0, 3, CheckCalls("off", nullptr)},
                      CheckCase{"modeMinusOne", 1, -1, CheckCalls("on", nullptr)}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProcedureTest, SizeSyncWithAnImageSizesTheWindowAtOnceAndDraws) {
    Drop({Qgf("wide.qgf", 300, 200)});
    // Forgets the drawing done by the drop, so the single copy counted below belongs to the
    // size-sync command.
    Recorder.calls.clear();
    Command(kCommandSizeSync);
    EXPECT_EQ(ClientWidth(), 300);
    EXPECT_EQ(ClientHeight(), 200);
    EXPECT_EQ(CallsStartingWith("CopyImage(window,0,0,300,200"), 1);

    // A size dragged by hand is undone by the next Option command while size-sync is on...
    SetTestClientArea(500, 400);
    Command(kCommandNoScale);
    EXPECT_EQ(ClientWidth(), 300);
    // ...and kept once it is off.
    Command(kCommandSizeSync);
    SetTestClientArea(500, 400);
    Command(kCommandAlwaysScale);
    EXPECT_EQ(ClientWidth(), 500);
    // The picture is 300 x 200 and the window 500 x 400. The width allows a factor of 5/3 and the
    // height 2; the smaller one is used, which gives 500 x 333 with the fraction cut.
    EXPECT_EQ(CallsStartingWith("StretchImage(window,0,0,500,333"), 1);
}

TEST_F(ProcedureTest, AModeChosenWithNothingShownDrawsTheNextImageInThatMode) {
    Command(kCommandAlwaysScale);
    Drop({Qgf("small.qgf", 320, 240)});
    // 320 x 240 doubles exactly to 640 x 480, so the stretch fills the window. ShrinkIfLarger, the
    // mode at the start, would not have enlarged it.
    EXPECT_EQ(CallsStartingWith("StretchImage(window,0,0,640,480,0,0,320,240)"), 1);
}

TEST_F(ProcedureTest, AStepWithSizeSyncFitsTheWindowBeforeDrawing) {
    Command(kCommandSizeSync);
    Recorder.calls.clear();
    Drop({Qgf("a.qgf", 120, 90)});
    EXPECT_EQ(ClientWidth(), 120);
    EXPECT_EQ(ClientHeight(), 90);
    const auto& calls = Recorder.calls;
    const auto resize = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("ResizeWindow", 0) == 0;
    });
    const auto copy = std::find(calls.begin(), calls.end(), "CopyImage(window,0,0,120,90,0,0)");
    // If no resize was recorded, resize is the end iterator and this comparison fails. If the copy
    // is missing, copy is the end iterator and the comparison could still pass, so the next check
    // is needed as well.
    EXPECT_LT(resize, copy);
    EXPECT_NE(copy, calls.end());
}

// The sends are the messages expected from the whole key sequence. An empty list means that none
// of the keys sends anything.
struct KeyCase {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<std::string> sends;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class Keys : public ProcedureTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, SendTheirMessageToTheWindowAndGiveZero) {
    const KeyCase& c = GetParam();
    for (uint32_t key : c.keys) {
        EXPECT_EQ(Key(key), 0);
    }
    std::vector<std::string> sends;
    for (const std::string& call : Recorder.calls) {
        // Keeps only the messages the keys sent; other recorded calls do not take part in the
        // comparison.
        if (call.rfind("SendToWindow", 0) == 0) {
            sends.push_back(call);
        }
    }
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(CallsStartingWith("DefaultProcessing"), 0);
}

// Shift goes in as a key message of its own. It sends nothing itself, so shift followed by S must
// give exactly one command, the same as S alone.
constexpr uint32_t kShift = 16;
constexpr uint32_t kF4 = 115;  // the code of a lower-case "s"

INSTANTIATE_TEST_SUITE_P(
    KeyMap, Keys,
    ::testing::Values(KeyCase{"enter", {VirtualKey::Return}, {"SendToWindow(WM_RBUTTONDOWN,0)"}},
                      KeyCase{"space", {VirtualKey::Space}, {"SendToWindow(WM_LBUTTONDOWN,0)"}},
                      KeyCase{"s", {VirtualKey::S}, {"SendToWindow(WM_COMMAND,300)"}},
                      KeyCase{"shiftS", {kShift, VirtualKey::S}, {"SendToWindow(WM_COMMAND,300)"}},
                      KeyCase{"e", {VirtualKey::E}, {"SendToWindow(WM_COMMAND,400)"}},
                      KeyCase{"shiftE", {kShift, VirtualKey::E}, {"SendToWindow(WM_COMMAND,400)"}},
                      KeyCase{"otherKeys", {kShift, 'A', 'Q', kF4, 27, '1'}, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProcedureTest, SaveKeysWithAnImageSaveWithOrWithoutShift) {
    const std::string shown = Qgf("k.qgf");
    Drop({shown});
    // One cancelled answer is prepared, for the dialog that S opens. The count of dialogs must
    // still be 1 after E, which saves to the proposed k.BMP beside k.qgf.
    Recorder.dialogAnswers = {{false, ""}};
    Key(kShift);
    Key(VirtualKey::S);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    EXPECT_TRUE(Recorder.dialogs[0].save);
    // The cancelled dialog left its proposal, so quick save asks nothing.
    Key(kShift);
    Key(VirtualKey::E);
    EXPECT_EQ(Recorder.dialogs.size(), 1u);
    EXPECT_EQ(Title(), shown + " is saved.");
    EXPECT_EQ(ReadBytes(dir.File("k.BMP")).at(0), 'B');
}

TEST_F(ProcedureTest, HoldingSpaceStepsOnceForEveryRepeatedKeyMessage) {
    const std::string a = Qgf("a.qgf"), b = Qgf("b.qgf"), c = Qgf("c.qgf");
    // Dropped paths are shown from the last to the first, and a path dropped twice is shown twice.
    // The drop itself gives title (4), and the three key messages give (3), (2) and (1).
    Drop({a, b, c, a});
    const intptr_t repeated = 0x40000001;  // previous state down, repeat count 1
    Send(Message::KeyDown, VirtualKey::Space, repeated);
    Send(Message::KeyDown, VirtualKey::Space, repeated);
    Send(Message::KeyDown, VirtualKey::Space, repeated);
    EXPECT_EQ(Recorder.titles,
              (Titles{"(4):[1/1]|" + a, "(3):[1/1]|" + c, "(2):[1/1]|" + b, "(1):[1/1]|" + a}));
}

TEST_F(ProcedureTest, TheSecondPressOfADoubleClickDoesNotStep) {
    const std::string a = Qgf("a.qgf"), b = Qgf("b.qgf");
    Drop({a, b, a});
    // Leaves out the title from the drop, (3). The two single presses then step to (2) and (1),
    // both buttons in the same direction; a step on a double click would add a title.
    Recorder.titles.clear();
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Send(Message::LeftButtonDoubleClick), 0);
    Send(Message::RightButtonDown);
    EXPECT_EQ(Send(Message::RightButtonDoubleClick), 0);
    EXPECT_EQ(Recorder.titles, (Titles{"(2):[1/1]|" + b, "(1):[1/1]|" + a}));
    EXPECT_EQ(CallsStartingWith("DefaultProcessing(WM_LBUTTONDBLCLK)"), 1);
    EXPECT_EQ(CallsStartingWith("DefaultProcessing(WM_RBUTTONDBLCLK)"), 1);
}

TEST_F(ProcedureTest, ADropWithoutFilesStillSteps) {
    const std::string a = Qgf("a.qgf"), b = Qgf("b.qgf");
    Drop({a, b});
    // The first drop shows b and leaves a waiting. This empty drop steps on to a, and the next one
    // finds nothing left and gives "No Data".
    EXPECT_EQ(Drop({}), 0);
    EXPECT_EQ(Title(), "(1):[1/1]|" + a);
    EXPECT_EQ(Drop({}), 0);
    EXPECT_EQ(Title(), "No Data");
    EXPECT_EQ(CallsStartingWith("ReleaseDrop"), 3);
    // The count above goes by prefix and would include a second release of the same drop. With
    // none of those, the three are one release for each drop.
    EXPECT_EQ(CallsStartingWith("ReleaseDrop(again)"), 0);
    EXPECT_STREQ(OpenPath, b.c_str());  // an empty drop writes nothing there
}

// A dropped path longer than the buffer is not cut (the cut could name another file) but
// refused, as from the open dialog: its box, nothing queued, OpenPath as it was; the step
// after the drop still comes.
TEST_F(ProcedureTest, ADroppedPathTooLongForTheBufferIsRefused) {
    const std::string longPath = "/" + std::string(2000, 'p');
    Drop({longPath});
    EXPECT_STREQ(OpenPath, "");
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    // Only the start of the text is compared, so the test does not fix how much of the 2001-byte
    // path the box shows.
    EXPECT_EQ(Recorder.boxes[0].text.rfind("Error : path too long [/ppp", 0), 0u)
        << Recorder.boxes[0].text;
    EXPECT_EQ(Title(), "No Data");
}

TEST_F(ProcedureTest, UnknownCommandsGiveZeroWithoutDefaultProcessing) {
    // Several of these ids directly follow handled ones: 201 after size-sync, 208 after the last
    // mode and 301 after save. A range check that reaches too far would be caught.
    for (uintptr_t command : {0u, 1u, 102u, 103u, 201u, 208u, 301u, 999u, 65535u}) {
        EXPECT_EQ(Command(command), 0) << command;
    }
    EXPECT_TRUE(Recorder.calls.empty());
}

TEST_F(ProcedureTest, PaintingDrawsTheImageOrLeavesItToTheDefault) {
    EXPECT_EQ(Send(Message::Paint), 0);
    EXPECT_EQ(Recorder.calls.back(), "DefaultProcessing(WM_PAINT)");
    Drop({Qgf("p.qgf", 7, 5)});
    Recorder.calls.clear();
    // Covers the canvas with a marker colour, so the pixels read below show what this paint drew
    // and not what the drop had left.
    Recorder.window.canvas.Fill({0, 0, 640, 480}, kUnpainted);
    EXPECT_EQ(Send(Message::Paint), 0);
    EXPECT_EQ(Recorder.calls.front(), "BeginWindowPaint");
    EXPECT_EQ(Recorder.calls.back(), "EndWindowPaint");
    EXPECT_EQ(CallsStartingWith("DefaultProcessing"), 0);
    // For a 7 x 5 picture, (6, 4) is its last pixel and (7, 4) the first one to its right. The
    // pair pins the edge between picture and fill.
    EXPECT_NE(Recorder.window.canvas.At(6, 4), kUnpainted);
    EXPECT_EQ(Recorder.window.canvas.At(7, 4), kBlack);  // the paint's own fill
}

TEST_F(ProcedureTest, OtherMessagesGoToDefaultProcessing) {
    Send(Message::EraseBackground);
    Send(Message::Char, 'x');
    Send(0x0200);  // the mouse moving
    EXPECT_EQ(Recorder.calls, (std::vector<std::string>{"DefaultProcessing(WM_ERASEBKGND)",
                                                        "DefaultProcessing(WM_CHAR)",
                                                        "DefaultProcessing(0x0200)"}));
}

TEST_F(ProcedureTest, DestroyReleasesEverythingAndPostsQuitWithZero) {
    // Two files, so that at closing one picture is shown while another path still waits. The
    // checks then cover both the surface's bitmap and context and the entries of the queue.
    Drop({Qgf("a.qgf"), Qgf("b.qgf")});
    // Only Close is sent; the releases and the posted quit must follow from it with no further
    // message from the test.
    EXPECT_EQ(Send(Message::Close), 0);
    EXPECT_EQ(Recorder.liveBitmaps, 0);
    EXPECT_EQ(Recorder.liveContexts, 0);
    EXPECT_EQ(Queue.head, nullptr);
    EXPECT_TRUE(Recorder.quitPosted);
    EXPECT_EQ(Recorder.exitCode, 0);
}

}  // namespace
