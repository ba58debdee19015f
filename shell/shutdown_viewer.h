// Releasing what the viewer holds when its window is destroyed.
#pragma once

#include "port/platform_window.h"

// Frees the surface's platform objects, then every queued entry.
void ShutdownViewer(WindowHandle window);
