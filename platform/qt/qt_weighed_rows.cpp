// The pass down is the whole cost of a shrink: it reads every source byte. Its rows are
// taken 16 bytes at a time through all the rows of the tap, on SSE2 where there is SSE2
// (every x86-64): the middle rows added up in 16-bit lanes, then the first and the last
// weighed with them in one multiply-add of 16-bit pairs. The bytes that do not fill 16 go
// through the same arithmetic one at a time.
#include "platform/qt/qt_weighed_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A tap's weights in 1/32768ths, which fit signed 16-bit factors: each rounded down, what
// that lost given to the two ends, so that they still add up to the whole.
struct ShortWeights {
    uint32_t first;
    uint32_t middle;
    uint32_t last;
};

constexpr int kShortBits = 15;

ShortWeights Shortened(const AxisTap& tap) {
    constexpr int shift = 24 - kShortBits;
    ShortWeights w = {tap.firstWeight >> shift, tap.middleWeight >> shift, tap.lastWeight >> shift};
    const uint32_t rest =
        (1u << kShortBits) - w.first - w.last - w.middle * static_cast<uint32_t>(tap.count - 2);
    w.first += rest / 2;
    w.last += rest - rest / 2;
    // A signed 16-bit factor ends at 32767; an end that would pass it gives the excess to
    // the other (an end can weigh nearly all only when the other ends nearly nothing).
    constexpr uint32_t most = (1u << kShortBits) - 1;
    if (w.first > most) {
        w.last += w.first - most;
        w.first = most;
    } else if (w.last > most) {
        w.first += w.last - most;
        w.last = most;
    }
    return w;
}

// f w0 + m wm + l wl, in 1/32768ths, to 1/256ths of a level, rounded.
inline uint16_t Weighed(uint32_t first, uint32_t middle, uint32_t last, const ShortWeights& w) {
    return static_cast<uint16_t>((first * w.first + middle * w.middle + last * w.last + 64) >> 7);
}

#if defined(__SSE2__)

// Eight sums of (a, b) pairs weighed (wa, wb), in 32-bit lanes, shifted to 1/256ths of a
// level and packed into 16-bit lanes; the sums are at most 65280 << 7.
inline __m128i WeighPairs(__m128i a, __m128i b, __m128i m, __m128i weightsAB, __m128i weightsM) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weightsAB),
                                      _mm_madd_epi16(_mm_unpacklo_epi16(m, one), weightsM));
    const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weightsAB),
                                       _mm_madd_epi16(_mm_unpackhi_epi16(m, one), weightsM));
    // Signed packing saturates at 32767: the levels go through it shifted down by 32768.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(low, 7), bias),
                                           _mm_sub_epi32(_mm_srli_epi32(high, 7), bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

// The bytes [0, bytes rounded down to 16); returns how many it did.
size_t WeighRowsWide(uint16_t* out, const uint8_t* const* rows, const AxisTap& tap,
                     const ShortWeights& w, size_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const auto w0 = static_cast<int32_t>(w.first);
    const auto wl = static_cast<int32_t>(w.last);
    const auto wm = static_cast<int32_t>(w.middle);
    // Each pair of 16-bit lanes: (first, last) weighed (w0, wl); (middle, 1) weighed (wm, 64),
    // which adds the rounding.
    const __m128i weightsFL = _mm_set1_epi32(w0 | (wl << 16));
    const __m128i weightsM = _mm_set1_epi32(wm | (64 << 16));
    const uint8_t* first = rows[0];
    const uint8_t* last = rows[tap.count - 1];
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i middleLow = zero;
        __m128i middleHigh = zero;
        for (int64_t k = 1; k < tap.count - 1; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            middleLow = _mm_add_epi16(middleLow, _mm_unpacklo_epi8(v, zero));
            middleHigh = _mm_add_epi16(middleHigh, _mm_unpackhi_epi8(v, zero));
        }
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         WeighPairs(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(l, zero),
                                    middleLow, weightsFL, weightsM));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                         WeighPairs(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(l, zero),
                                    middleHigh, weightsFL, weightsM));
    }
    return i;
}

#else

size_t WeighRowsWide(uint16_t* /*out*/, const uint8_t* const* /*rows*/, const AxisTap& /*tap*/,
                     const ShortWeights& /*w*/, size_t /*bytes*/) {
    return 0;
}

#endif

}  // namespace

void WeighRows(uint16_t* out, const uint8_t* const* rows, const AxisTap& tap, size_t bytes) {
    if (tap.count == 1) {
        // A whole weight does not fit a 16-bit factor, and needs none.
        for (size_t i = 0; i < bytes; ++i) {
            out[i] = static_cast<uint16_t>(rows[0][i] << 8);
        }
        return;
    }
    const ShortWeights w = Shortened(tap);
    const uint8_t* last = rows[tap.count - 1];
    for (size_t i = WeighRowsWide(out, rows, tap, w, bytes); i < bytes; ++i) {
        uint32_t middle = 0;
        for (int64_t k = 1; k < tap.count - 1; ++k) {
            middle += rows[k][i];
        }
        out[i] = Weighed(rows[0][i], middle, last[i], w);
    }
}

void AddMiddleRow(uint32_t* sums, const uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        sums[i] += row[i];
    }
}

void FinishWeighing(uint16_t* out, const uint8_t* first, const uint32_t* middle,
                    const uint8_t* last, const AxisTap& tap, size_t bytes) {
    // In 64 bits, at the taps' own precision: only shrinks by more than a hundred get here.
    for (size_t i = 0; i < bytes; ++i) {
        const uint64_t sum = uint64_t{first[i]} * tap.firstWeight +
                             uint64_t{middle[i]} * tap.middleWeight +
                             uint64_t{last[i]} * tap.lastWeight;
        out[i] = static_cast<uint16_t>((sum + (1u << 15)) >> 16);
    }
}

void RunningTotals(uint64_t* totals, const uint16_t* row, size_t pixels) {
    uint64_t blue = 0;
    uint64_t green = 0;
    uint64_t red = 0;
    for (size_t i = 0; i < pixels; ++i) {
        totals[3 * i] = blue;
        totals[3 * i + 1] = green;
        totals[3 * i + 2] = red;
        blue += row[3 * i];
        green += row[3 * i + 1];
        red += row[3 * i + 2];
    }
    totals[3 * pixels] = blue;
    totals[3 * pixels + 1] = green;
    totals[3 * pixels + 2] = red;
}

namespace {

// One channel: a level in 1/(256 x 2^24)ths, at most 65280 x 2^24, rounded to 0-255.
inline uint32_t Channel(const uint16_t* levels, const uint64_t* totals, const AxisTap& tap) {
    if (tap.count == 1) {
        return (levels[0] + 128u) >> 8;
    }
    const int64_t last = 3 * (tap.count - 1);
    const uint64_t middle = totals[last] - totals[3];
    const uint64_t sum = uint64_t{tap.firstWeight} * levels[0] + tap.middleWeight * middle +
                         uint64_t{tap.lastWeight} * levels[last];
    return static_cast<uint32_t>((sum + (uint64_t{1} << 31)) >> 32);
}

}  // namespace

uint32_t WeighAcross(const uint16_t* levels, const uint64_t* totals, const AxisTap& tap) {
    const uint32_t blue = Channel(levels, totals, tap);
    const uint32_t green = Channel(levels + 1, totals + 1, tap);
    const uint32_t red = Channel(levels + 2, totals + 2, tap);
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}
