// What the drawing calls keep between calls.
#pragma once

#include <cstdint>

// Drops the cached stretched picture and the palette selections, and puts the bitmap limit
// back, at the end of the process or of a test.
void ForgetDrawingState();

// The most pixel memory a bitmap may have: kMaxBitmapBytes, as a device-independent
// bitmap on Windows. Tests lower it, to reach the limit with pictures of test size.
void SetBitmapByteLimit(uint64_t bytes);

// How many times a stretch has scaled a picture, rather than reused the last one.
uint64_t StretchScaleCount();
