// The record behind a WindowHandle of the Qt backend, and the list of the live ones. Each
// part of the record has one owner that writes it: the window's life (qt_window.cpp), its
// menu (qt_menu.cpp), its paint cycle (qt_paint.cpp) and its placement by the window
// manager (qt_window_geometry.cpp). Every part of the backend reads the record from here,
// so that none of them needs the header of another part for it.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "port/platform_window.h"

class QAction;
class QMenuBar;
class QObject;
class QWidget;

// What a window's menu holds. Written by qt_menu.cpp alone.
struct MenuState {
    QMenuBar* bar = nullptr;
    std::vector<QAction*> positions;  // the menu bar's entries, by position
};

// What a window's paint cycle holds. Written by qt_paint.cpp alone; the rest of the
// backend reads it through the calls of qt_paint.h.
struct PaintState {
    QImage backing;
    QSize clientSize;  // device pixels; the image is null while one side is 0
    QRegion invalid;   // device pixels waiting for a paint message
    QRegion painting;  // the area of the paint in progress
    bool erasePending = false;
    bool paintPosted = false;
    bool paintTaken = false;  // the paint message in progress called BeginWindowPaint
    bool inFrame = false;     // a paint message runs for the frame the client widget makes
    QRegion drawnInFrame;     // logical pixels drawn meanwhile
};

// What the window's placement holds. Written by qt_window_geometry.cpp alone.
struct Placement {
    bool placed = false;
    QSize pendingSize;           // logical, of the widget without frame; invalid: none
    QObject* watcher = nullptr;  // watches the native window until it is placed
};

// A main window.
struct PlatformWindow {
    WindowProcedure procedure = nullptr;
    uint32_t classStyle = 0;
    QWidget* widget = nullptr;  // the top-level widget; none once the window is destroyed
    QWidget* client = nullptr;  // the client area below the menu bar
    PlatformContext context{};  // the client area's drawing context
    bool destroyed = false;
    MenuState menu;
    PaintState paint;
    Placement placement;
};

// A new record at the end of the list, the newest window.
PlatformWindow* AddWindowRecord();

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

// Deletes every window's widgets and record, at the end of the process or of a test.
void ForgetWindowRecords();
