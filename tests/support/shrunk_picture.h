// What a host that asks for a smaller picture gets of a QGF file: the plug-ins' decoder's
// shrink (QgfDecodeStream), which the Qt backend's suite holds to the viewer's own within one
// level. The plug-ins' suites compare what their hosts show with it.
#pragma once

#include <cstdint>

#include "tests/support/png_fixture.h"

// The file shrunk to width x height (each at most the picture's), rows red first without
// padding; empty when the decoder refused it.
Bytes ShrunkPicture(const Bytes& qgf, uint32_t width, uint32_t height);
