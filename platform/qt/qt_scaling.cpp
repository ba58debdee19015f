// The scale runs down the output rows: for each, the source rows its tap covers become one
// row of levels (WeighRows, which reads every source byte: the whole cost of a shrink), and
// that row is then weighed across into the output pixels. A 24-bit bitmap's rows are read
// where they are; other rows are converted once each, into a ring that holds every row a
// tap needs.
#include "platform/qt/qt_scaling.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "platform/qt/qt_pixels.h"
#include "platform/qt/qt_weighed_rows.h"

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

// Hands out the blue-green-red bytes of the source area's columns [from, to) in each of
// its rows: straight from a 24-bit bitmap that holds them all, otherwise converted, with
// black for what lies outside the bitmap.
class SourceRows {
  public:
    SourceRows(const PlatformBitmap& bitmap, const SourceArea& source, int64_t from, int64_t to)
        : bitmap_(bitmap),
          left_(source.x + from),
          top_(source.y),
          columns_(to - from),
          rows_(BitmapRows(bitmap)) {
        direct_ = bitmap.bitCount == 24 && left_ >= 0 && left_ + columns_ <= bitmap.width;
        insideBegin_ = std::max<int64_t>(left_, 0);
        insideEnd_ = std::min<int64_t>(left_ + columns_, bitmap.width);
    }

    // Room for `held` converted rows at once; false when there is no memory for them.
    bool Prepare(int64_t held) {
        try {
            const auto bytes = static_cast<size_t>(columns_) * 3;
            black_.assign(bytes, 0);
            if (!direct_) {
                ring_.resize(static_cast<size_t>(held) * bytes);
                ringRows_.assign(static_cast<size_t>(held), -1);
                pixels_.resize(
                    static_cast<size_t>(std::max<int64_t>(insideEnd_ - insideBegin_, 0)));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Row j of the source area. A converted row stays until `held` rows further down were
    // asked for.
    const uint8_t* Row(int64_t j) {
        const int64_t y = top_ + j;
        if (y < 0 || y >= rows_ || insideBegin_ >= insideEnd_) {
            return black_.data();
        }
        if (direct_) {
            const int64_t stored = bitmap_.height < 0 ? y : rows_ - 1 - y;
            return bitmap_.pixels + static_cast<uint64_t>(stored) * bitmap_.stride +
                   static_cast<uint64_t>(left_) * 3;
        }
        const size_t slot = static_cast<size_t>(j) % ringRows_.size();
        uint8_t* converted = ring_.data() + slot * black_.size();
        if (ringRows_[slot] == j) {
            return converted;
        }
        ringRows_[slot] = j;
        const auto count = static_cast<int32_t>(insideEnd_ - insideBegin_);
        ReadBitmapRow(bitmap_, static_cast<int32_t>(y), static_cast<int32_t>(insideBegin_), count,
                      pixels_.data());
        std::memset(converted, 0, black_.size());
        uint8_t* out = converted + (insideBegin_ - left_) * 3;
        for (int32_t i = 0; i < count; ++i, out += 3) {
            out[0] = static_cast<uint8_t>(pixels_[i]);
            out[1] = static_cast<uint8_t>(pixels_[i] >> 8);
            out[2] = static_cast<uint8_t>(pixels_[i] >> 16);
        }
        return converted;
    }

  private:
    const PlatformBitmap& bitmap_;
    int64_t left_;
    int64_t top_;
    int64_t columns_;
    int64_t rows_;
    bool direct_;
    int64_t insideBegin_;
    int64_t insideEnd_;
    std::vector<uint8_t> black_;
    std::vector<uint8_t> ring_;
    std::vector<int64_t> ringRows_;
    std::vector<uint32_t> pixels_;
};

// The levels of one output row from the tap's source rows.
class RowsDown {
  public:
    RowsDown(SourceRows& rows, size_t bytes) : rows_(rows), bytes_(bytes) {}

    bool Prepare(int64_t longest) {
        try {
            pointers_.resize(static_cast<size_t>(std::min(longest, kMostRowsWeighed)));
            if (longest > kMostRowsWeighed) {
                sums_.resize(bytes_);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return rows_.Prepare(std::min(longest, kMostRowsWeighed));
    }

    void Weigh(uint16_t* out, const AxisTap& tap) {
        if (tap.count <= kMostRowsWeighed) {
            for (int64_t k = 0; k < tap.count; ++k) {
                pointers_[static_cast<size_t>(k)] = rows_.Row(tap.first + k);
            }
            WeighRows(out, pointers_.data(), tap, bytes_);
            return;
        }
        // A shrink by more than a hundred: the middle rows one at a time, then the ends,
        // each read only when it is weighed.
        std::fill(sums_.begin(), sums_.end(), 0u);
        for (int64_t k = 1; k < tap.count - 1; ++k) {
            AddMiddleRow(sums_.data(), rows_.Row(tap.first + k), bytes_);
        }
        first_.assign(rows_.Row(tap.first), rows_.Row(tap.first) + bytes_);
        FinishWeighing(out, first_.data(), sums_.data(), rows_.Row(tap.first + tap.count - 1), tap,
                       bytes_);
    }

  private:
    SourceRows& rows_;
    size_t bytes_;
    std::vector<const uint8_t*> pointers_;
    std::vector<uint32_t> sums_;
    std::vector<uint8_t> first_;
};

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

namespace {

// A large scale runs in bands of output rows on a few threads at once, each band with rows
// and buffers of its own; only what a band reads is shared, and the bitmap is not written
// meanwhile. A picture that costs less than this many source bytes is not worth a thread.
constexpr uint64_t kBytesForThreads = uint64_t{1} << 20;
constexpr unsigned kMostThreads = 4;

struct Scale {
    const PlatformBitmap& bitmap;
    const SourceArea& source;
    const std::vector<AxisTap>& across;
    const std::vector<AxisTap>& down;
    int64_t from;  // the source columns the taps across cover
    int64_t to;
    uchar* bits;  // of the output image
    qsizetype bytesPerLine;
};

// Output rows [begin, end); false when there was no memory for the band's buffers.
bool ScaleBand(const Scale& scale, size_t begin, size_t end) {
    std::vector<uint16_t> levels;
    std::vector<uint64_t> totals;
    int64_t longest = 0;
    try {
        levels.resize(static_cast<size_t>(scale.to - scale.from) * 3);
        totals.resize(levels.size() + 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t y = begin; y < end; ++y) {
        longest = std::max(longest, scale.down[y].count);
    }
    SourceRows rows(scale.bitmap, scale.source, scale.from, scale.to);
    RowsDown weigher(rows, levels.size());
    if (!weigher.Prepare(longest)) {
        return false;
    }
    const auto pixels = static_cast<size_t>(scale.to - scale.from);
    for (size_t y = begin; y < end; ++y) {
        weigher.Weigh(levels.data(), scale.down[y]);
        RunningTotals(totals.data(), levels.data(), pixels);
        auto* out = reinterpret_cast<uint32_t*>(scale.bits +
                                                static_cast<qsizetype>(y) * scale.bytesPerLine);
        for (size_t x = 0; x < scale.across.size(); ++x) {
            const AxisTap& column = scale.across[x];
            const auto at = static_cast<size_t>(column.first - scale.from) * 3;
            out[x] = WeighAcross(levels.data() + at, totals.data() + at, column);
        }
    }
    return true;
}

unsigned ThreadsFor(uint64_t sourceBytes, size_t outputRows) {
    if (sourceBytes < kBytesForThreads) {
        return 1;
    }
    const unsigned processors = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<unsigned>(
        std::min<uint64_t>({processors, kMostThreads, static_cast<uint64_t>(outputRows)}));
}

}  // namespace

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
    try {
        across = AxisTaps(source.width, size.width(), part.left(), part.left() + part.width());
        down = AxisTaps(source.height, size.height(), part.top(), part.top() + part.height());
    } catch (const std::bad_alloc&) {
        return {};
    }
    const Scale scale = {bitmap,
                         source,
                         across,
                         down,
                         across.front().first,
                         across.back().first + across.back().count,
                         image.bits(),
                         image.bytesPerLine()};
    uint64_t sourceBytes = 0;
    for (const AxisTap& tap : down) {
        sourceBytes +=
            static_cast<uint64_t>(tap.count) * static_cast<uint64_t>(scale.to - scale.from) * 3;
    }
    const unsigned bands = ThreadsFor(sourceBytes, down.size());
    std::vector<char> done(bands, 0);  // not vector<bool>: its bits share bytes across threads
    std::vector<std::thread> threads;
    auto band = [&](unsigned i) {
        try {
            done[i] = ScaleBand(scale, down.size() * i / bands, down.size() * (i + 1) / bands);
        } catch (const std::bad_alloc&) {
            done[i] = 0;
        }
    };
    // The first band runs here; a thread that cannot be had leaves its band to this one too.
    std::vector<unsigned> here = {0};
    for (unsigned i = 1; i < bands; ++i) {
        try {
            threads.emplace_back(band, i);
        } catch (const std::exception&) {
            here.push_back(i);
        }
    }
    for (const unsigned i : here) {
        band(i);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (std::find(done.begin(), done.end(), 0) != done.end()) {
        return {};
    }
    return image;
}
