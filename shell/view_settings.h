// The viewer's options and main window, one record for the life of the process.
#pragma once

#include <cstdint>

#include "port/platform.h"
#include "surface/draw_plan.h"

inline constexpr int kTitleSize = 20;

struct ViewSettingsRecord {
    char title[kTitleSize];
    WindowHandle mainWindow;  // none until the window exists
    int32_t sizeSync;
    int32_t scaleMode;  // a ScaleMode, which the window procedure hands to the drawing
};

extern ViewSettingsRecord ViewSettings;
