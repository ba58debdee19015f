// A drop of files on the main window, as the wParam of WM_DROPFILES carries it.
#pragma once

#include <string>
#include <vector>

#include "port/platform_window.h"

struct PlatformDrop {
    std::vector<std::string> paths;  // in the order the drop lists them
};

// A drop of these paths, owned by whoever receives it until ReleaseDrop.
DropHandle MakeDrop(std::vector<std::string> paths);
