// The main window of the Qt backend: what stands behind a WindowHandle, and the few
// operations the other parts of the backend share.
#pragma once

#include <QImage>
#include <QRegion>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "platform/platform_window.h"

class QAction;
class QMenuBar;
class QWidget;
class MainWidget;
class ClientWidget;

struct PlatformWindow {
    WindowProcedure procedure = nullptr;
    uint32_t classStyle = 0;
    MainWidget* widget = nullptr;  // none once the window is destroyed
    ClientWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    std::vector<QAction*> menuPositions;  // the menu bar's entries, by position
    PlatformContext context{};            // the client area's drawing context
    // What the client area shows, one pixel per device pixel. Every drawing call writes
    // here; the paint event only presents it, so pixels stay until something overwrites
    // them, as the core expects.
    QImage backing;
    QSize clientSize;  // device pixels; the image is null while one side is 0
    QRegion invalid;   // device pixels waiting for a paint message
    QRegion painting;  // the area of the paint in progress
    bool erasePending = false;
    bool paintPosted = false;
    bool paintTaken = false;  // the paint message in progress called BeginWindowPaint
    bool destroyed = false;
    // Whether the window manager has shown the window and told where it put it. Until then
    // Qt's idea of the position is the one asked for, which a resize would send back as the
    // inside's position, moving the frame; so a resize asked for meanwhile waits here.
    bool placed = false;
    QSize pendingSize;           // logical, of the widget without frame; invalid: none
    QObject* watcher = nullptr;  // watches the native window until it is placed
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

// Waits, a bounded time, until the window manager has shown the shown window where it
// placed it; a resize asked for before then is held back until then.
void WaitUntilPlaced(PlatformWindow* window);

// Adds the device-pixel area to what the next paint message repaints; `erase` has the
// background filled black first.
void InvalidateClient(PlatformWindow* window, const QRegion& area, bool erase);

// Makes the backing image match the client area's device size; a change invalidates.
void SyncBackingSize(PlatformWindow* window);

// Sends the paint message if part of the client area is invalid.
void DeliverPendingPaint(PlatformWindow* window);

// Schedules the presentation of a device-pixel area of the backing image.
void PresentClient(PlatformWindow* window, const QRect& area);

// Destroys the window: hides it, sends WM_DESTROY, then lets its widgets go.
void DestroyMainWindow(PlatformWindow* window);

// Deletes every window and class record, at the end of the process or of a test.
void ForgetAllWindows();
