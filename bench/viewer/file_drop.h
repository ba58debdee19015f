// Drops files on a window the way a file manager does, through the X drag-and-drop
// protocol (XDND): the window is offered a text/uri-list, answers whether it takes it, and
// reads the list from the selection once the files are let go.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Drops `paths` (absolute) at the screen position (x, y) inside `target`, a top-level
// window that announces XDND. True once the window has said it took them; false, with a
// line on standard error, when it refused them or did not answer in time.
bool DropFiles(Display* display, Window target, int x, int y,
               const std::vector<std::string>& paths);
