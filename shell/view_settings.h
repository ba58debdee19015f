// The viewer's options and main window, one record for the life of the process.
#pragma once

#include <cstdint>

#include "platform/platform_window.h"

enum ScaleMode : int32_t {
    ShrinkIfLarger = 0,
    AlwaysScale = 1,
    NoScale = 2,
};

inline constexpr int kTitleSize = 20;

struct ViewSettingsRecord {
    char title[kTitleSize];
    WindowHandle mainWindow;  // owner of the decoder's boxes; none until the window exists
    int32_t sizeSync;
    int32_t scaleMode;
};

extern ViewSettingsRecord ViewSettings;
