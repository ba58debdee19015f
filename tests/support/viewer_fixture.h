// A test of the viewer as the user reaches it: the program is started through ViewerMain on
// the recording platform (its message loop runs until the fed messages run out), and the
// user's actions then go to MainWndProc as the desktop would deliver them. The window is
// closed at the end, which releases the surface and the queue.
#pragma once

#include <string>
#include <vector>

#include "port/messages.h"
#include "resources/commands.h"
#include "shell/start_up.h"
#include "shell/window_procedure.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

class ViewerTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        static char commandLine[] = "";
        ASSERT_EQ(ViewerMain(&instance_, nullptr, commandLine, ShowCommand::Default),
                  kRanDryExitCode);
        ASSERT_EQ(ViewSettings.mainWindow, TestWindow());
        Recorder.calls.clear();
        Recorder.titles.clear();
        Recorder.loopRanDry = false;
    }
    void TearDown() override {
        if (!Recorder.window.destroyed) {
            Send(Message::Close);
        }
        CoreTest::TearDown();
    }

    static intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        return MainWndProc(TestWindow(), message, wParam, lParam);
    }
    static intptr_t Drop(const std::vector<std::string>& paths) {
        return Send(Message::DropFiles, DropParam(MakeDrop(paths)));
    }
    static intptr_t Command(uint32_t command) { return Send(Message::Command, command); }
    static intptr_t Key(uint32_t key) { return Send(Message::KeyDown, key); }
    static std::string Title() { return Recorder.window.title; }

    // A QGF file of the given size in the test's directory; its path.
    std::string Qgf(const std::string& name, uint32_t width = 4, uint32_t height = 3) {
        const std::string path = dir.File(name);
        WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, width, height)));
        return path;
    }

    // How many recorded calls begin with the text.
    static int CallsStartingWith(const std::string& start) {
        int count = 0;
        for (const std::string& call : Recorder.calls) {
            count += call.rfind(start, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    TempDir dir;

  private:
    int instance_ = 0;
};
