// Where the window manager put a shown window. Until it has shown the window and told
// where, Qt's idea of the position is the one asked for, which a resize would send back as
// the inside's position, moving the frame; so a resize asked for meanwhile waits here.
#pragma once

struct PlatformWindow;

// Waits, a bounded time, until the window manager has shown the shown window where it
// placed it; a resize asked for before then is held back until then.
void WaitUntilPlaced(PlatformWindow* window);

// Forgets the placement of a window that is destroyed; its watcher goes with its widget.
void ForgetPlacement(PlatformWindow* window);
