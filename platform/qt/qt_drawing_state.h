// What the drawing calls keep between calls.
#pragma once

#include <cstdint>

// Drops the cached stretched picture and the palette selections, at the end of the process
// or of a test.
void ForgetDrawingState();

// How many times a stretch has scaled a picture, rather than reused the last one.
uint64_t StretchScaleCount();
