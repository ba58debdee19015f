// Writes the surface as an uncompressed BMP file, bottom row first whatever the surface's
// row order; a 16-bit surface becomes a 24-bit file.
#pragma once

#include "port/platform.h"
#include "surface/surface.h"

inline constexpr uint32_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kBmpHeadersSize = kBmpFileHeaderSize + sizeof(BitmapInfoHeader);

// 1 when the whole file was written and is on disk. 0 for an empty surface (nothing done,
// nothing shown) or after a failure shown in a box, which leaves any previous file of that
// name intact unless it had to be rewritten in place (see files/output_file.h).
int SaveBmp(WindowHandle window, const char* path, ZBsurface* surface);

// The same for a 16-bit surface; 0 at once for any other depth.
int SaveBmp16(WindowHandle window, const char* path, ZBsurface* surface);
