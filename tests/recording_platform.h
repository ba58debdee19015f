// The platform of the core's tests: it records every box and every call in the order they
// came, keeps bitmaps in plain memory the tests can read, and can be told to fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct RecordedBox {
    WindowHandle owner;
    std::string caption;
    std::string text;
    unsigned style;
};

enum class FailStep { None, MemoryContext, Bitmap };

struct RecordingPlatform {
    std::vector<RecordedBox> boxes;
    std::vector<std::string> calls;
    int codePage = kCodePageUtf8;
    FailStep failNext = FailStep::None;  // fails the next bitmap creation at this step
    uint64_t maxBitmapBytes = kMaxBitmapBytes;
    uint64_t lastBitmapRequest = 0;  // pixel bytes of the last bitmap asked for, made or not
    int liveContexts = 0;            // memory contexts, bitmaps and palettes not yet deleted
    int liveBitmaps = 0;
    int livePalettes = 0;
    int windowContextsHeld = 0;
    LogPalette lastPalette = {};
};

extern RecordingPlatform Recorder;

// A window handle for the tests; the recording platform never looks behind it.
WindowHandle TestWindow();

// Forgets everything recorded and every failure asked for.
void ResetRecorder();
