// The main window of the Qt backend: what stands behind a WindowHandle, and the few
// operations the other parts of the backend share.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/memory/memory_dib.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_window_geometry.h"
#include "port/platform_window.h"

class QWidget;
class MainWidget;
class ClientWidget;

// A main window. Each part of its state has one owner that writes it: the window's life
// here (qt_window.cpp), its menu (qt_menu.cpp), its paint cycle (qt_paint.cpp) and its
// placement (qt_window_geometry.cpp).
struct PlatformWindow {
    WindowProcedure procedure = nullptr;
    uint32_t classStyle = 0;
    MainWidget* widget = nullptr;  // none once the window is destroyed
    ClientWidget* client = nullptr;
    PlatformContext context{};  // the client area's drawing context
    bool destroyed = false;
    MenuState menu;
    PaintState paint;
    Placement placement;
};

// Whether the handle names a window that exists and is not destroyed.
bool IsLiveWindow(WindowHandle window);

// The window's top-level widget, to own dialogs and boxes; none for no live window.
QWidget* OwnerWidget(WindowHandle window);

// The newest live main window, or none: the model for estimates that name no window.
PlatformWindow* NewestWindow();

// Device pixels per logical pixel of the window's screen (the primary one for none).
double DevicePixelRatio(const PlatformWindow* window);

inline int ToDevice(int logical, double ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

inline int ToLogical(int device, double ratio) {
    return static_cast<int>(std::lround(device / ratio));
}

// Destroys the window: hides it, sends WM_DESTROY, then lets its widgets go.
void DestroyMainWindow(PlatformWindow* window);

// Deletes every window and class record, at the end of the process or of a test.
void ForgetAllWindows();
