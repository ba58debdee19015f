// The scale runs down the output rows: for each, the source rows it covers are summed,
// weighed, into one row of sums (bytes in, channel by channel, so that the inner loop is
// the same for every byte and the compiler can run it on vectors), and that row is then
// averaged along its width into the output pixels. Each source row is read once per
// output row it reaches, straight from the bitmap when it holds blue-green-red bytes.
#include "platform/qt/qt_scaling.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/qt/qt_pixels.h"

namespace {

AxisTap ShrinkTap(int64_t sourceLength, int64_t outputLength, int64_t d) {
    // In units of 1/outputLength source pixels, output pixel d covers [low, high).
    const int64_t low = d * sourceLength;
    const int64_t high = low + sourceLength;
    const int64_t first = low / outputLength;
    const int64_t last = (high - 1) / outputLength;
    auto weight = [sourceLength](int64_t covered) {
        return static_cast<uint32_t>(covered * kWholeWeight / sourceLength);
    };
    AxisTap tap{first, last - first + 1, 0, 0, 0};
    tap.firstWeight = weight(std::min((first + 1) * outputLength, high) - low);
    tap.lastWeight = weight(high - std::max(last * outputLength, low));
    tap.middleWeight = weight(outputLength);
    // More output pixels than source pixels never reach here, so a tap has two pixels at
    // least. What the rounding down lost goes to its two ends.
    const uint64_t sum = uint64_t{tap.firstWeight} + tap.lastWeight +
                         uint64_t{tap.middleWeight} * static_cast<uint64_t>(tap.count - 2);
    const auto rest = static_cast<uint32_t>(kWholeWeight - sum);
    tap.firstWeight += rest / 2;
    tap.lastWeight += rest - rest / 2;
    return tap;
}

AxisTap EnlargeTap(int64_t sourceLength, int64_t outputLength, int64_t d) {
    // The centre of output pixel d, in source pixels from the centre of the first:
    // numerator / denominator.
    const int64_t numerator = (2 * d + 1) * sourceLength - outputLength;
    const int64_t denominator = 2 * outputLength;
    if (numerator <= 0) {
        return {0, 1, kWholeWeight, 0, 0};
    }
    const int64_t first = numerator / denominator;
    if (first >= sourceLength - 1) {
        return {sourceLength - 1, 1, kWholeWeight, 0, 0};
    }
    const auto second =
        static_cast<uint32_t>((numerator - first * denominator) * kWholeWeight / denominator);
    if (second == 0) {
        return {first, 1, kWholeWeight, 0, 0};
    }
    return {first, 2, kWholeWeight - second, 0, second};
}

// The rows a tap covers fully all weigh the same, so they are first added up unweighed, in
// 16 bits, which holds the sum of 257 rows of bytes; a longer tap adds them in 32 bits.
constexpr int64_t kRowsIn16Bits = 65535 / 255;

template <typename Sum>
void AddRows(Sum* sums, const uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        sums[i] = static_cast<Sum>(sums[i] + row[i]);
    }
}

template <typename Sum>
void SetRows(Sum* sums, const uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        sums[i] = row[i];
    }
}

// The weighed sum of the first row, the middle rows' sum and the last row, with 8 bits below
// the level: a sum of at most 255 x 65536 then fits the 16 bits that the sums across need to
// stay within 32 bits.
template <typename Sum>
void Combine(uint16_t* out, const uint8_t* first, const Sum* middle, const uint8_t* last,
             size_t bytes, const AxisTap& tap) {
    // Every weight of a tap of two pixels or more is below 65536: 16-bit factors, whose
    // products the compiler forms on vectors.
    const auto w0 = static_cast<uint16_t>(tap.firstWeight);
    const auto wm = static_cast<uint16_t>(tap.middleWeight);
    const auto wl = static_cast<uint16_t>(tap.lastWeight);
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t sum = uint32_t{w0} * uint16_t{first[i]} +
                             uint32_t{wm} * static_cast<uint32_t>(middle[i]) +
                             uint32_t{wl} * uint16_t{last[i]};
        out[i] = static_cast<uint16_t>((sum + 128) >> 8);
    }
}

void CombineTwo(uint16_t* out, const uint8_t* first, const uint8_t* last, size_t bytes,
                const AxisTap& tap) {
    const auto w0 = static_cast<uint16_t>(tap.firstWeight);
    const auto wl = static_cast<uint16_t>(tap.lastWeight);
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t sum = uint32_t{w0} * uint16_t{first[i]} + uint32_t{wl} * uint16_t{last[i]};
        out[i] = static_cast<uint16_t>((sum + 128) >> 8);
    }
}

void Widen(uint16_t* out, const uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint16_t>(row[i] << 8);
    }
}

// Running totals of each channel along the row of sums: totals[3 i + c] is the sum of
// channel c over the pixels before pixel i. A tap's middle pixels then cost one
// subtraction, however many there are; the totals may wrap around 32 bits, their
// differences, at most 65280 x 65536, do not.
void RunningTotals(uint32_t* totals, const uint16_t* row, size_t pixels) {
    uint32_t blue = 0;
    uint32_t green = 0;
    uint32_t red = 0;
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

// One channel of an output pixel, at most 65280 x 65536: `p` and `totals` at the tap's
// first pixel, in that channel.
inline uint32_t Across(const uint16_t* p, const uint32_t* totals, const AxisTap& tap) {
    if (tap.count == 1) {
        return p[0] * kWholeWeight;
    }
    const int64_t last = 3 * (tap.count - 1);
    const uint32_t middle = totals[last] - totals[3];
    return tap.firstWeight * p[0] + tap.middleWeight * middle + tap.lastWeight * p[last];
}

// Hands out the blue-green-red bytes of the source rectangle's columns [from, to) in each
// of its rows: straight from a 24-bit bitmap that holds them all, otherwise converted,
// with black for what lies outside the bitmap.
class SourceRows {
  public:
    SourceRows(const PlatformBitmap& bitmap, const SourceArea& source, int64_t from, int64_t to)
        : bitmap_(bitmap),
          left_(source.x + from),
          top_(source.y),
          columns_(to - from),
          rows_(BitmapRows(bitmap)) {
        direct_ = bitmap.bitCount == 24 && left_ >= 0 && left_ + columns_ <= bitmap.width;
        inside_ = {std::max<int64_t>(left_, 0), std::min<int64_t>(left_ + columns_, bitmap.width)};
    }

    // false when there is no memory for a converted row.
    bool Prepare() {
        try {
            black_.assign(static_cast<size_t>(columns_) * 3, 0);
            if (!direct_) {
                for (std::vector<uint8_t>& slot : converted_) {
                    slot.resize(static_cast<size_t>(columns_) * 3);
                }
                pixels_.resize(
                    static_cast<size_t>(std::max<int64_t>(inside_.end - inside_.begin, 0)));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Row j of the source area. A converted row stays in its slot (0 or 1) until the next
    // row is asked for in the same slot.
    const uint8_t* Row(int64_t j, int slot) {
        const int64_t y = top_ + j;
        if (y < 0 || y >= rows_ || inside_.begin >= inside_.end) {
            return black_.data();
        }
        if (direct_) {
            const int64_t stored = bitmap_.height < 0 ? y : rows_ - 1 - y;
            return bitmap_.pixels + static_cast<uint64_t>(stored) * bitmap_.stride +
                   static_cast<uint64_t>(left_) * 3;
        }
        const auto count = static_cast<int32_t>(inside_.end - inside_.begin);
        ReadBitmapRow(bitmap_, static_cast<int32_t>(y), static_cast<int32_t>(inside_.begin), count,
                      pixels_.data());
        std::vector<uint8_t>& converted = converted_[slot];
        std::memset(converted.data(), 0, converted.size());
        uint8_t* out = converted.data() + (inside_.begin - left_) * 3;
        for (int32_t i = 0; i < count; ++i, out += 3) {
            out[0] = static_cast<uint8_t>(pixels_[i]);
            out[1] = static_cast<uint8_t>(pixels_[i] >> 8);
            out[2] = static_cast<uint8_t>(pixels_[i] >> 16);
        }
        return converted.data();
    }

  private:
    struct Span {
        int64_t begin;
        int64_t end;
    };
    const PlatformBitmap& bitmap_;
    int64_t left_;
    int64_t top_;
    int64_t columns_;
    int64_t rows_;
    bool direct_;
    Span inside_{};
    std::vector<uint8_t> black_;
    std::vector<uint8_t> converted_[2];
    std::vector<uint32_t> pixels_;
};

// A tap of three rows or more: the middle rows added up, then weighed with the first and the
// last.
void WeighRows(uint16_t* out, SourceRows& rows, const AxisTap& tap, size_t bytes, uint16_t* sums16,
               uint32_t* sums32) {
    const int64_t middle = tap.count - 2;
    const uint8_t* first = nullptr;
    const uint8_t* last = nullptr;
    if (middle <= kRowsIn16Bits) {
        SetRows(sums16, rows.Row(tap.first + 1, 0), bytes);
        for (int64_t k = 2; k <= middle; ++k) {
            AddRows(sums16, rows.Row(tap.first + k, 0), bytes);
        }
        first = rows.Row(tap.first, 0);
        last = rows.Row(tap.first + tap.count - 1, 1);
        Combine(out, first, sums16, last, bytes, tap);
        return;
    }
    SetRows(sums32, rows.Row(tap.first + 1, 0), bytes);
    for (int64_t k = 2; k <= middle; ++k) {
        AddRows(sums32, rows.Row(tap.first + k, 0), bytes);
    }
    first = rows.Row(tap.first, 0);
    last = rows.Row(tap.first + tap.count - 1, 1);
    Combine(out, first, sums32, last, bytes, tap);
}

}  // namespace

std::vector<AxisTap> AxisTaps(int64_t sourceLength, int64_t outputLength, int64_t from,
                              int64_t to) {
    std::vector<AxisTap> taps;
    taps.reserve(static_cast<size_t>(std::max<int64_t>(to - from, 0)));
    for (int64_t d = from; d < to; ++d) {
        if (sourceLength > outputLength) {
            taps.push_back(ShrinkTap(sourceLength, outputLength, d));
        } else if (sourceLength < outputLength) {
            taps.push_back(EnlargeTap(sourceLength, outputLength, d));
        } else {
            taps.push_back({d, 1, kWholeWeight, 0, 0});
        }
    }
    return taps;
}

QImage ScaleBitmapPart(const PlatformBitmap& bitmap, const SourceArea& source, const QSize& size,
                       const QRect& part) {
    if (source.width <= 0 || source.height <= 0 || size.isEmpty() || part.isEmpty()) {
        return {};
    }
    QImage image(part.size(), QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    std::vector<AxisTap> across;
    std::vector<AxisTap> down;
    std::vector<uint16_t> sums16;
    std::vector<uint32_t> sums32;
    std::vector<uint16_t> row;
    std::vector<uint32_t> totals;
    int64_t from = 0;
    int64_t to = 0;
    try {
        across = AxisTaps(source.width, size.width(), part.left(), part.left() + part.width());
        down = AxisTaps(source.height, size.height(), part.top(), part.top() + part.height());
        from = across.front().first;
        to = across.back().first + across.back().count;
        row.resize(static_cast<size_t>(to - from) * 3);
        totals.resize(row.size() + 3);
        sums16.resize(row.size());
        const auto longest =
            std::max_element(down.begin(), down.end(),
                             [](const AxisTap& a, const AxisTap& b) { return a.count < b.count; });
        if (longest->count - 2 > kRowsIn16Bits) {
            sums32.resize(row.size());
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    SourceRows rows(bitmap, source, from, to);
    if (!rows.Prepare()) {
        return {};
    }
    const size_t bytes = row.size();
    for (int y = 0; y < part.height(); ++y) {
        const AxisTap& tap = down[static_cast<size_t>(y)];
        if (tap.count == 1) {
            Widen(row.data(), rows.Row(tap.first, 0), bytes);
        } else if (tap.count == 2) {
            CombineTwo(row.data(), rows.Row(tap.first, 0), rows.Row(tap.first + 1, 1), bytes, tap);
        } else {
            WeighRows(row.data(), rows, tap, bytes, sums16.data(), sums32.data());
        }
        RunningTotals(totals.data(), row.data(), static_cast<size_t>(to - from));
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const AxisTap& column = across[static_cast<size_t>(x)];
            const int64_t at = (column.first - from) * 3;
            const uint16_t* p = row.data() + at;
            const uint32_t* t = totals.data() + at;
            constexpr uint32_t kHalf = 1u << 23;
            const uint32_t blue = (Across(p, t, column) + kHalf) >> 24;
            const uint32_t green = (Across(p + 1, t + 1, column) + kHalf) >> 24;
            const uint32_t red = (Across(p + 2, t + 2, column) + kHalf) >> 24;
            out[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
    return image;
}
