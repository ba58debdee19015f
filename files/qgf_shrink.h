// A picture shrunk as its rows come out of the decoder, without ever being whole: each
// output pixel is the mean of the area of the picture it covers, partly covered pixels
// weighed by the part they cover (the viewer's own shrink, as it draws a picture smaller
// than its window). The weights are exact fractions, so the only rounding is that of each
// output level to the nearest.
//
// Rows of a picture without interlacing come in order and cost two rows of sums; the
// passes of an interlaced one bring pixels all over the picture in each pass, so it keeps
// the sums of the whole output (8 bytes a channel) until the last pass. Plain struct and
// free functions; the blocks come from the caller's allocator.
#pragma once

#include <cstddef>
#include <cstdint>

struct ShrinkAllocator {
    void* (*allocate)(void* context, size_t bytes);
    void (*release)(void* context, void* block);
    void* context;
};

struct Shrink {
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    uint32_t width;  // of the output, at most the source's on each axis
    uint32_t height;
    int channels;       // bytes a pixel, in and out: every byte is averaged alike
    bool wholeOutput;   // sums of every output row (interlaced), or of two
    uint64_t* across;   // one source row summed across into output columns
    uint64_t* sums;     // rows of output sums: two, or every row
    uint32_t firstRow;  // the output row sums[0] holds, for rows in order
    uint8_t* out;       // where each finished output row goes: the host's rows
    size_t stride;
    ShrinkAllocator allocator;
};

// The bytes of sums a shrink keeps, for a limit to be checked before it is begun.
uint64_t ShrinkBytes(uint32_t width, uint32_t height, int channels, bool interlaced);

// Sets up a shrink of sourceWidth x sourceHeight into width x height (each at least 1 and
// at most the source's); the output's height rows of width x channels bytes are at `out`,
// `stride` bytes apart. False when the blocks cannot be had; EndShrink releases what was
// taken either way.
bool BeginShrink(Shrink* shrink, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width,
                 uint32_t height, int channels, bool interlaced, uint8_t* out, size_t stride,
                 const ShrinkAllocator& allocator);

// Source row y of a picture without interlacing; rows come in order, from 0. Each output
// row is written as soon as its last source row has come.
void ShrinkRow(Shrink* shrink, uint32_t y, const uint8_t* row);

// Some pixels of source row y of an interlaced picture, packed: `pixels` of them, at the
// columns firstColumn, firstColumn + step and so on (an interlace pass's part of the row).
// Each pixel of the picture comes once, in any order.
void ShrinkSparseRow(Shrink* shrink, uint32_t y, uint32_t firstColumn, uint32_t step,
                     uint32_t pixels, const uint8_t* row);

// Writes the output rows of an interlaced picture, once every pass has come.
void FinishShrink(Shrink* shrink);

void EndShrink(Shrink* shrink);
