// Reads a QGF file (a PNG stream whose first 16 bytes were replaced by a header that
// begins "QueltGF") into the surface as a 24-bit top-down image in blue-green-red order.
#pragma once

#include <cstdint>

#include "files/qgf_format.h"
#include "port/platform.h"
#include "surface/surface.h"

// 1: the surface holds the image, and its path, frame count and frame index are set.
// 0: failure, shown in a box. A QGF file holds one frame, read whatever `frame` asks for.
// `window` owns every box, the decoder's warnings and errors among them: the main window
// in the viewer, none in a program without one.
int LoadGraphic(WindowHandle window, ZBsurface* surface, const char* path, int frame);
