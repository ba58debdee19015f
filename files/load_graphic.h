// Reads a QGF file (a PNG stream whose first 16 bytes were replaced by a header that
// begins "QueltGF") into the surface as a 24-bit top-down image in blue-green-red order.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "surface/surface.h"

inline constexpr char kQgfMagic[7] = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};
inline constexpr int kQgfHeaderSize = 16;

// What a PNG stream holds in place of the QGF header: the signature and the start of the
// IHDR chunk, whose data and CRC the QGF file keeps from offset 16 on.
inline constexpr uint8_t kPngRestoreHeader[kQgfHeaderSize] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};

// 1: the surface holds the image, and its path, frame count and frame index are set.
// 0: failure, shown in a box. A QGF file holds one frame, read whatever `frame` asks for.
// `window` owns every box, the decoder's warnings and errors among them: the main window
// in the viewer, none in a program without one.
int LoadGraphic(WindowHandle window, ZBsurface* surface, const char* path, int frame);
