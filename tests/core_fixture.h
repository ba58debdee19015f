// A test of the core starts with an empty surface and a fresh recording platform, and
// ends by releasing the surface and checking that no platform object outlived it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "surface/surface.h"
#include "tests/recording_platform.h"

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&Surface, 0, sizeof Surface);
        ResetRecorder();
    }
    void TearDown() override {
        ZBfree(TestWindow(), &Surface);
        std::memset(&Surface, 0, sizeof Surface);
        EXPECT_EQ(Recorder.liveContexts, 0);
        EXPECT_EQ(Recorder.liveBitmaps, 0);
        EXPECT_EQ(Recorder.livePalettes, 0);
        EXPECT_EQ(Recorder.windowContextsHeld, 0);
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
