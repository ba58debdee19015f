// Where the window manager put a shown window. Until it has shown the window and told
// where, Qt's idea of the position is the one asked for, which a resize would send back as
// the inside's position, moving the frame; so a resize asked for meanwhile waits here.
#pragma once

#include <QSize>

class QObject;
struct PlatformWindow;

// What the window's placement holds. Written by qt_window_geometry.cpp alone.
struct Placement {
    bool placed = false;
    QSize pendingSize;           // logical, of the widget without frame; invalid: none
    QObject* watcher = nullptr;  // watches the native window until it is placed
};

// Waits, a bounded time, until the window manager has shown the shown window where it
// placed it; a resize asked for before then is held back until then.
void WaitUntilPlaced(PlatformWindow* window);

// Forgets the placement of a window that is destroyed; its watcher goes with its widget.
void ForgetPlacement(PlatformWindow* window);
