// The main window's procedure: the one door through which the user's actions reach the
// viewer.
#pragma once

#include <cstdint>

#include "port/platform_window.h"

intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Sets the Option menu's check marks from the settings.
void UpdateOptionChecks(WindowHandle window);
