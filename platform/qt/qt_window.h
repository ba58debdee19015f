// The main window's life: its class, its creation with the menu bar and the client area,
// showing, the title, its default processing, and destruction. The record behind a
// WindowHandle, which every part of the backend reads, is qt_window_record.h.
#pragma once

#include "platform/qt/qt_window_record.h"

// Destroys the window: hides it, sends WM_DESTROY, then lets its widgets go.
void DestroyMainWindow(PlatformWindow* window);

// Deletes every window and class record, at the end of the process or of a test.
void ForgetAllWindows();
