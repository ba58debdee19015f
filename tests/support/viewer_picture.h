// What the viewer shows of a QGF file: the file loaded through the viewer's own loader on
// the recording platform. Other programs' pictures are compared with it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/png_fixture.h"

struct ViewerPicture {
    bool shown = false;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes bgr;          // rows of blue, green and red, without padding
    std::string boxes;  // the texts of the boxes the load showed, '|' between them
};

// Loads the bytes as the viewer would, from a file of their own, and releases the surface
// and the recording platform's objects afterwards.
ViewerPicture LoadWithViewer(const Bytes& qgf);

// The same pixels in another byte order: red first, with an alpha byte of 255 if asked.
Bytes BgrToRgb(const Bytes& bgr, bool withAlpha);
