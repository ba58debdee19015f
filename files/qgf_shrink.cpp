#include "files/qgf_shrink.h"

#include <cstring>

// Along one axis, `source` pixels become `output` ones (output <= source). Measured in
// units of which a source pixel holds `output` and an output pixel `source`, source pixel x
// covers [x * output, (x + 1) * output) and output pixel X covers [X * source, (X + 1) *
// source): every overlap is a whole number of units, at most two output pixels share a
// source pixel, and the overlaps of an output pixel add up to `source`. So an output level
// is the sum of weight x level over its source pixels, divided by source width x source
// height, exactly, and only that division is rounded.

namespace {

// Where a source pixel falls along an axis: the first output pixel it weighs in and how
// much; what is left of its `output` units goes to the next output pixel.
struct Fall {
    uint32_t first;
    uint64_t firstWeight;
};

Fall FallOf(uint64_t x, uint64_t source, uint64_t output) {
    const uint64_t start = x * output;
    const auto first = static_cast<uint32_t>(start / source);
    const uint64_t end = (uint64_t{first} + 1) * source;
    return {first, start + output <= end ? output : end - start};
}

void* Take(const ShrinkAllocator& allocator, uint64_t bytes) {
    if (bytes > SIZE_MAX) {
        return nullptr;
    }
    return allocator.allocate(allocator.context, static_cast<size_t>(bytes));
}

uint64_t RowSums(const Shrink& shrink) {
    return uint64_t{shrink.width} * static_cast<uint64_t>(shrink.channels);
}

// Adds the source row's pixels, across into output columns, to shrink->across (zeroed
// first). The pixels are at firstColumn + i x step. A shrink reads every pixel of the
// picture here, so the pixels that lie wholly inside one output pixel (nearly all of them)
// are only added up, and their weight is given to their sum once, when the output pixel
// is done.
template <int kChannels>
void SumAcrossOf(Shrink* shrink, uint32_t firstColumn, uint32_t step, uint32_t pixels,
                 const uint8_t* row) {
    const uint64_t source = shrink->sourceWidth;
    const uint64_t output = shrink->width;
    uint64_t* across = shrink->across;
    std::memset(across, 0, static_cast<size_t>(RowSums(*shrink)) * sizeof *across);
    if (pixels == 0) {
        return;
    }
    // The position of each pixel's start moves on by step x output units; the output
    // column it starts in, and that column's end, follow without a division.
    uint64_t start = uint64_t{firstColumn} * output;
    const Fall fall = FallOf(firstColumn, source, output);
    uint64_t end = (uint64_t{fall.first} + 1) * source;
    uint64_t* column = across + uint64_t{fall.first} * kChannels;
    uint64_t whole[kChannels] = {};  // the levels of the pixels wholly inside `column`
    const uint64_t advance = uint64_t{step} * output;
    for (uint32_t i = 0; i < pixels; ++i, row += kChannels, start += advance) {
        while (start >= end) {
            for (int c = 0; c < kChannels; ++c) {
                column[c] += output * whole[c];
                whole[c] = 0;
            }
            end += source;
            column += kChannels;
        }
        if (start + output <= end) {
            for (int c = 0; c < kChannels; ++c) {
                whole[c] += row[c];
            }
        } else {
            const uint64_t first = end - start;
            const uint64_t second = output - first;
            for (int c = 0; c < kChannels; ++c) {
                column[c] += first * row[c];
                column[kChannels + c] += second * row[c];
            }
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        column[c] += output * whole[c];
    }
}

void SumAcross(Shrink* shrink, uint32_t firstColumn, uint32_t step, uint32_t pixels,
               const uint8_t* row) {
    if (shrink->channels == 4) {
        SumAcrossOf<4>(shrink, firstColumn, step, pixels, row);
    } else {
        SumAcrossOf<3>(shrink, firstColumn, step, pixels, row);
    }
}

// Adds the summed row, weighed, to output row `at` of the sums.
void AddDown(Shrink* shrink, uint64_t* sums, uint64_t weight) {
    const uint64_t count = RowSums(*shrink);
    for (uint64_t i = 0; i < count; ++i) {
        sums[i] += weight * shrink->across[i];
    }
}

// Source row y's weight down, added to the output rows it falls in: `rowSums(k)` gives the
// sums of the k-th output row from the first it falls in. Returns that first output row.
template <typename RowSumsOf>
uint32_t AddRow(Shrink* shrink, uint32_t y, RowSumsOf rowSums) {
    const Fall fall = FallOf(y, shrink->sourceHeight, shrink->height);
    AddDown(shrink, rowSums(0), fall.firstWeight);
    if (fall.firstWeight < shrink->height) {
        AddDown(shrink, rowSums(1), shrink->height - fall.firstWeight);
    }
    return fall.first;
}

// The levels of output row y from its sums, each rounded to the nearest.
void WriteRow(Shrink* shrink, uint32_t y, const uint64_t* sums) {
    const uint64_t whole = uint64_t{shrink->sourceWidth} * shrink->sourceHeight;
    uint8_t* out = shrink->out + uint64_t{y} * shrink->stride;
    const uint64_t count = RowSums(*shrink);
    for (uint64_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>((sums[i] + whole / 2) / whole);
    }
}

}  // namespace

uint64_t ShrinkBytes(uint32_t width, uint32_t height, int channels, bool interlaced) {
    const uint64_t row = uint64_t{width} * static_cast<uint64_t>(channels) * sizeof(uint64_t);
    return row * (1 + (interlaced ? uint64_t{height} : 2));
}

bool BeginShrink(Shrink* shrink, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width,
                 uint32_t height, int channels, bool interlaced, uint8_t* out, size_t stride,
                 const ShrinkAllocator& allocator) {
    *shrink = {sourceWidth, sourceHeight, width, height, channels, interlaced,
               nullptr,     nullptr,      0,     out,    stride,   allocator};
    const uint64_t row = RowSums(*shrink) * sizeof(uint64_t);
    // A source pixel that spills into the next output row never does so from the last one,
    // since the last source row ends where the last output row does.
    const uint64_t kept = interlaced ? uint64_t{height} : 2;
    shrink->across = static_cast<uint64_t*>(Take(allocator, row));
    shrink->sums = static_cast<uint64_t*>(Take(allocator, row * kept));
    if (shrink->across == nullptr || shrink->sums == nullptr) {
        return false;
    }
    std::memset(shrink->sums, 0, static_cast<size_t>(row * kept));
    return true;
}

void ShrinkRow(Shrink* shrink, uint32_t y, const uint8_t* row) {
    SumAcross(shrink, 0, 1, shrink->sourceWidth, row);
    const uint64_t count = RowSums(*shrink);
    uint64_t* sums = shrink->sums;
    const uint32_t first = AddRow(shrink, y, [&](int k) { return sums + k * count; });
    // Rows come in order, so the first output row the source row falls in is the one being
    // summed: once the source row reaches its end, it is whole.
    if ((uint64_t{y} + 1) * shrink->height >= (uint64_t{first} + 1) * shrink->sourceHeight) {
        WriteRow(shrink, first, sums);
        std::memcpy(sums, sums + count, static_cast<size_t>(count) * sizeof *sums);
        std::memset(sums + count, 0, static_cast<size_t>(count) * sizeof *sums);
        shrink->firstRow = first + 1;
    }
}

void ShrinkSparseRow(Shrink* shrink, uint32_t y, uint32_t firstColumn, uint32_t step,
                     uint32_t pixels, const uint8_t* row) {
    SumAcross(shrink, firstColumn, step, pixels, row);
    const uint64_t count = RowSums(*shrink);
    const uint32_t first = FallOf(y, shrink->sourceHeight, shrink->height).first;
    uint64_t* sums = shrink->sums + uint64_t{first} * count;
    AddRow(shrink, y, [&](int k) { return sums + k * count; });
}

void FinishShrink(Shrink* shrink) {
    const uint64_t count = RowSums(*shrink);
    for (uint32_t y = 0; y < shrink->height; ++y) {
        WriteRow(shrink, y, shrink->sums + uint64_t{y} * count);
    }
}

void EndShrink(Shrink* shrink) {
    if (shrink->allocator.release != nullptr) {
        shrink->allocator.release(shrink->allocator.context, shrink->across);
        shrink->allocator.release(shrink->allocator.context, shrink->sums);
    }
    shrink->across = nullptr;
    shrink->sums = nullptr;
}
