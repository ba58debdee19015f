// The two passes of a scale on one output row: down, the source rows a tap covers become one
// row of 16-bit levels; across, that row becomes the output pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// One output pixel along one axis: `count` source pixels from `first`, weighed in
// 1/2^24ths that add up to 2^24. The pixels the output pixel covers fully weigh
// `middleWeight`; only the first and the last are partial.
struct AxisTap {
    int64_t first;
    int64_t count;
    uint32_t firstWeight;
    uint32_t middleWeight;
    uint32_t lastWeight;
};

// Fine enough that a shrink by thousands still weighs its middle pixels evenly.
inline constexpr uint32_t kWholeWeight = uint32_t{1} << 24;

// The most rows a tap may have for WeighRows, which weighs in 15 bits (16-bit factors):
// the sum of its middle rows must fit 15 bits, and their weight stays within 1 % of even.
inline constexpr int64_t kMostRowsWeighed = 32767 / 255 + 2;

// out[i] = the weighed sum of rows[k][i] over the tap's rows, in 1/256ths of a level (at
// most 65280). `rows` holds the tap's count rows of `bytes` bytes; a count of at most
// kMostRowsWeighed.
void WeighRows(uint16_t* out, const uint8_t* const* rows, const AxisTap& tap, size_t bytes);

// The same for any count, one row at a time: start with the sum of the tap's middle rows
// (AddMiddleRow for each, onto zeros), then finish with its first and last row.
void AddMiddleRow(uint32_t* sums, const uint8_t* row, size_t bytes);
void FinishWeighing(uint16_t* out, const uint8_t* first, const uint32_t* middle,
                    const uint8_t* last, const AxisTap& tap, size_t bytes);

// Running totals of each channel of a row of `pixels` blue-green-red levels, for
// WeighAcross: totals[3 i + c] is the sum of channel c over the pixels before pixel i.
void RunningTotals(uint64_t* totals, const uint16_t* row, size_t pixels);

// One output pixel, 0xffRRGGBB, of the tap across the row whose level and totals at the
// tap's first pixel are `levels` and `totals`.
uint32_t WeighAcross(const uint16_t* levels, const uint64_t* totals, const AxisTap& tap);
