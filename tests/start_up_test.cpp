/*
 * Drives the viewer from its entry point to its return against a recording platform, so that
 * start-up, message loop and shutdown can be checked without a real window. A test feeds its
 * messages first, since Run() comes back only when the loop has ended, either by a quit or because
 * nothing fed is left. It then reads the globals that the run changed: the Recorder's list of
 * calls, the Surface, the Queue and the ViewSettings. Order is checked by comparing positions in
 * that list.
 */
#include "shell/start_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/messages.h"
#include "resources/commands.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"
#include "shell/window_procedure.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Calls = std::vector<std::string>;

class StartUpTest : public CoreTest {
  protected:
    // ViewerMain gets a writable pointer, so the text is copied into a string that lives until the
    // loop has ended.
    int Run(const char* commandLine = "") {
        std::string line = commandLine;
        return ViewerMain(&instance, nullptr, line.data(), ShowCommand::Default);
    }
    // Gives the first match, or -1 when the call was never recorded. As -1 is less than any
    // position, an order check proves something only once its earlier call is known to be there.
    static int IndexOf(const std::string& call) {
        const auto at = std::find(Recorder.calls.begin(), Recorder.calls.end(), call);
        return at == Recorder.calls.end() ? -1 : static_cast<int>(at - Recorder.calls.begin());
    }
    // Only the address counts: it stands in for the program's instance handle.
    int instance = 0;
};

TEST_F(StartUpTest, RegistersTheClassAndCreatesTheWindowAsDescribed) {
    Run();
    EXPECT_EQ(ProgramInstance, &instance);
    const RecordedWindowClass& c = Recorder.windowClass;
    EXPECT_EQ(c.style, 0x200Bu);
    EXPECT_EQ(c.procedure, &MainWndProc);
    EXPECT_EQ(c.className, "Ambre Quill View");
    EXPECT_EQ(c.menuName, "FirstMenu");
    EXPECT_EQ(c.iconName, "FirstIco");
    // A class holds its icon and menu as mere names, so both are looked up to show that they lead
    // to a resource.
    const IconResource* icon = FindIconResource(c.iconName.c_str());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    EXPECT_NE(FindMenuResource(c.menuName.c_str()), nullptr);

    const RecordedCreation& w = Recorder.creation;
    // Creation must name the class as it was registered; the title is a separate string with its
    // own spelling.
    EXPECT_EQ(w.className, "Ambre Quill View");
    EXPECT_EQ(w.title, "Amber Quill View");
    EXPECT_EQ(w.style, 0x00CF0000u);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    EXPECT_EQ(ViewSettings.mainWindow, TestWindow());
    EXPECT_EQ(Recorder.window.title, "Amber Quill View");
    EXPECT_TRUE(Recorder.window.acceptsDrops);
}

TEST_F(StartUpTest, ShowsAndPaintsBeforeGivingTheWindowItsClientArea) {
    Run();
    const int created = IndexOf("CreateMainWindow");
    const int shown = IndexOf("ShowMainWindow(10)");
    const int updated = IndexOf("UpdateMainWindow");
    const int drops = IndexOf("AcceptDroppedFiles");
    const int estimate = IndexOf("EstimateWindowRect(0x80CA0000,menu)");
    // With this one found, the rising chain below proves that the later calls were recorded too.
    ASSERT_GE(created, 0);
    EXPECT_LT(created, shown);
    EXPECT_LT(shown, updated);
    EXPECT_EQ(Recorder.calls[updated + 1], "DefaultProcessing(WM_PAINT)");  // painted at once
    EXPECT_LT(updated, drops);
    EXPECT_LT(drops, estimate);
    // The client area, not the outer window, measures 640 x 480, at the screen's corner.
    EXPECT_EQ(ClientWidth(), 640);
    EXPECT_EQ(ClientHeight(), 480);
    EXPECT_EQ(Recorder.window.x, 0);
    EXPECT_EQ(Recorder.window.y, 0);
    // Black all over, and the loop painted the resized window.
    EXPECT_FALSE(Recorder.window.invalid);
    const Canvas& canvas = Recorder.window.canvas;
    EXPECT_TRUE(std::all_of(canvas.pixels.begin(), canvas.pixels.end(),
                            [](CanvasColor c) { return c == kBlack; }));
}

TEST_F(StartUpTest, CreationSetsOneCheckMarkAndEmptiesTheSurface) {
    Surface.bitsPerPixel = 24;  // whatever was there: WM_CREATE makes it empty
    Surface.width = 99;
    Run();
    EXPECT_EQ(Surface.bitsPerPixel, 0);
    EXPECT_EQ(Surface.width, 0);
    std::vector<uint32_t> checked;
    for (const auto& [command, on] : Recorder.window.checks) {
        if (on) {
            checked.push_back(command);
        }
    }
    EXPECT_EQ(checked, std::vector<uint32_t>{205});
    // The marks were set while the window was being created, before it was shown.
    EXPECT_LT(IndexOf("SetMenuCheck(205,on)"), IndexOf("DefaultProcessing(WM_CREATE)"));
    EXPECT_LT(IndexOf("DefaultProcessing(WM_CREATE)"), IndexOf("ShowMainWindow(10)"));
    for (const std::string& call : Recorder.calls) {
        EXPECT_EQ(call.find("not in pop-up"), std::string::npos) << call;
    }
}

TEST_F(StartUpTest, ClosingEndsTheLoopWithExitCodeZeroAndReleasesEverything) {
    TempDir dir;
    const std::string a = dir.File("a.qgf"), b = dir.File("b.qgf");
    WriteBytes(a, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)));
    WriteBytes(b, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)));
    // Three paths, one of them twice: one image is shown and two entries wait, so closing has both
    // a bitmap and a queue to release.
    FeedMessage(Message::DropFiles, DropParam(MakeDrop({a, b, a})));
    FeedMessage(Message::Close);
    EXPECT_EQ(Run(), 0);
    // Tells a loop ended by the quit from one that merely ran out of fed messages.
    EXPECT_FALSE(Recorder.loopRanDry);
    EXPECT_TRUE(Recorder.window.destroyed);
    // The first match sits in the last place, so the quit is posted once and no recorded call
    // follows it.
    EXPECT_EQ(IndexOf("PostQuit(0)"), static_cast<int>(Recorder.calls.size()) - 1);
    // The shown image and the two entries still queued are gone before the fixture looks.
    EXPECT_EQ(Recorder.liveBitmaps, 0);
    EXPECT_EQ(Recorder.liveContexts, 0);
    EXPECT_EQ(Queue.head, nullptr);
}

TEST_F(StartUpTest, QuitInTheFileMenuEndsTheProgramAsClosingDoes) {
    FeedMessage(Message::Command, kCommandQuit);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(Recorder.loopRanDry);
    EXPECT_TRUE(Recorder.window.destroyed);
    const int closing = IndexOf("SendToWindow(WM_CLOSE,0)");
    ASSERT_GE(closing, 0);
    // The close is sent, not posted, so it is handled before the command returns and its entry
    // comes directly after.
    EXPECT_EQ(Recorder.calls[closing + 1], "DefaultProcessing(WM_CLOSE)");
    EXPECT_GT(IndexOf("PostQuit(0)"), closing);
}

TEST_F(StartUpTest, KeysGoThroughTranslationAndDispatch) {
    FeedMessage(Message::KeyDown, VirtualKey::Return);
    FeedMessage(Message::Close);
    EXPECT_EQ(Run(), 0);
    const int key = IndexOf("DispatchToWindow(WM_KEYDOWN)");
    ASSERT_GE(key, 0);
    EXPECT_EQ(Recorder.calls[key + 1], "SendToWindow(WM_RBUTTONDOWN,0)");
    // No test feeds WM_CHAR; it can only come from translating the key.
    EXPECT_GE(IndexOf("DispatchToWindow(WM_CHAR)"), key);
    EXPECT_EQ(Recorder.titles, std::vector<std::string>{"No Data"});
}

TEST_F(StartUpTest, TheCommandLineIsNotOpened) {
    TempDir dir;
    const std::string path = dir.File("given.qgf");
    // The file is a valid image, so opening it would show in the queue, the surface or the titles.
    WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)));
    Run(path.c_str());
    EXPECT_EQ(Queue.count, 0);
    EXPECT_EQ(Surface.bitsPerPixel, 0);
    EXPECT_TRUE(Recorder.titles.empty());
    // The loop has already returned, so the close goes straight to the window procedure.
    MainWndProc(TestWindow(), Message::Close, 0, 0);
}

TEST_F(StartUpTest, AFailedRegistrationOrCreationEndsWithZeroAndNoMessage) {
    Recorder.failRegistration = true;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(IndexOf("CreateMainWindow"), -1);
    EXPECT_TRUE(Recorder.boxes.empty());

    // A fresh recorder, so that the calls checked below belong to the second failure alone.
    ResetRecorder();
    Recorder.failCreation = true;
    // Set beforehand, so that null afterwards shows the failed creation's result was stored.
    ViewSettings.mainWindow = TestWindow();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ViewSettings.mainWindow, nullptr);
    EXPECT_EQ(IndexOf("ShowMainWindow(10)"), -1);
    // Nothing was fed, so a loop that had been entered would have run dry and left this entry.
    EXPECT_EQ(IndexOf("GetNextMessage(dry)"), -1);
    EXPECT_TRUE(Recorder.boxes.empty());
}

}  // namespace
