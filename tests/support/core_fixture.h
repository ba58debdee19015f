// A test of the core starts with the viewer's state as a fresh process has it (an empty
// surface and queue, empty path buffers, the initial settings) and a fresh recording
// platform; it ends by releasing the surface and the queue and checking that no platform
// object outlived them, every drop was released and every scripted dialog was used.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors/error_box.h"
#include "queue/file_queue.h"
#include "queue/open_path.h"
#include "save/save_commands.h"
#include "shell/view_settings.h"
#include "surface/draw_surface.h"
#include "surface/surface.h"
#include "tests/support/recording_platform.h"

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&Surface, 0, sizeof Surface);
        FreeQueue();
        Queue = FileQueue{};
        OpenPath[0] = '\0';
        SavePath[0] = '\0';
        MessageText[0] = '\0';
        ViewSettings = {"Amber Quill View", nullptr, 0, ShrinkIfLarger};
        LastDrawnSize = kNothingDrawnYet;
        ResetRecorder();
    }
    void TearDown() override {
        ZBfree(TestWindow(), &Surface);
        std::memset(&Surface, 0, sizeof Surface);
        FreeQueue();
        EXPECT_EQ(Recorder.liveContexts, 0);
        EXPECT_EQ(Recorder.liveBitmaps, 0);
        EXPECT_EQ(Recorder.livePalettes, 0);
        EXPECT_EQ(Recorder.windowContextsHeld, 0);
        for (const auto& drop : Recorder.drops) {
            EXPECT_TRUE(drop->released) << "a drop was never released";
        }
        EXPECT_EQ(Recorder.unscriptedDialogs, 0) << "a dialog opened that the test did not expect";
        EXPECT_TRUE(Recorder.dialogAnswers.empty()) << "a scripted dialog never opened";
    }

    // The texts of the boxes shown so far, joined by '|' for one readable comparison.
    static std::string BoxTexts() {
        std::string joined;
        for (const RecordedBox& box : Recorder.boxes) {
            joined += (joined.empty() ? "" : "|") + box.text;
        }
        return joined;
    }
};
