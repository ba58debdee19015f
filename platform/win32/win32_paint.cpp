// The paint cycle of the main window. BeginPaint erases the invalid area with the class's
// black brush and validates it; its record must reach EndPaint, so the backend keeps it.
#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "port/platform_window.h"

namespace {

PAINTSTRUCT paintRecord = {};

}  // namespace

void BeginWindowPaint(WindowHandle window) {
    // The context it returns is not drawn on: the drawing takes the window's own.
    BeginPaint(NativeWindow(window), &paintRecord);
}

void EndWindowPaint(WindowHandle window) {
    EndPaint(NativeWindow(window), &paintRecord);
}
