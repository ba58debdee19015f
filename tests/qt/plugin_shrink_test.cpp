// The plug-ins' shrink against the viewer's: a picture that a host asks for at a smaller
// size (a thumbnail) is, pixel for pixel, what the viewer draws of it at that size, within
// one level on every channel. The viewer's side is its own scale of the whole picture
// (ScaleBitmapPart), the picture being the decoder's at its own size, which the decoder's
// suite holds to the viewer's loader exactly.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/qgf_decoder.h"
#include "platform/memory/memory_dib.h"
#include "platform/qt/qt_scaling.h"
#include "tests/support/memory_stream.h"
#include "tests/support/png_fixture.h"

namespace {

struct Rows {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;
    std::vector<uint8_t> bytes;
};

// Rows of blue, green and red, each padded to four bytes as a bitmap's are.
bool ProvideRows(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* rows = static_cast<Rows*>(host);
    rows->width = width;
    rows->height = height;
    rows->stride = (size_t{width} * 3 + 3) / 4 * 4;
    rows->bytes.assign(rows->stride * height, 0);
    *pixels = {rows->bytes.data(), rows->stride};
    return true;
}

// A host that wants the picture at one size, and takes it in rows of its own.
struct Host {
    struct {
        uint32_t width;
        uint32_t height;
    } wanted;
    Rows rows;
};

bool HostChoose(void* host, uint32_t* width, uint32_t* height) {
    *width = static_cast<Host*>(host)->wanted.width;
    *height = static_cast<Host*>(host)->wanted.height;
    return true;
}

bool HostProvide(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    return ProvideRows(&static_cast<Host*>(host)->rows, width, height, pixels);
}

struct ShrinkCase {
    const char* name;
    uint32_t width;
    uint32_t height;
    bool interlaced;
    uint32_t outWidth;
    uint32_t outHeight;
};

void PrintTo(const ShrinkCase& c, std::ostream* os) {
    *os << c.name;
}

class PluginShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(PluginShrink, IsTheViewersShrinkWithinOneLevel) {
    const ShrinkCase& c = GetParam();
    PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, c.width, c.height, c.interlaced);
    std::mt19937 random(c.width * 31 + c.height);
    for (uint16_t& sample : image.samples) {
        sample = static_cast<uint16_t>(random() % 256);
    }
    const Bytes qgf = EncodeQgf(image);

    Rows whole;
    const QgfRequest request = {qgf.data(),  qgf.size(), PixelLayout::Bgr24,
                                ProvideRows, &whole,     nullptr};
    QgfResult result;
    ASSERT_EQ(QgfDecode(request, &result), QgfStatus::Ok) << result.message;
    PlatformBitmap bitmap{};
    bitmap.width = static_cast<int32_t>(whole.width);
    bitmap.height = -static_cast<int32_t>(whole.height);
    bitmap.bitCount = 24;
    bitmap.stride = whole.stride;
    bitmap.pixels = whole.bytes.data();
    const QSize size(static_cast<int>(c.outWidth), static_cast<int>(c.outHeight));
    const QImage viewer = ScaleBitmapPart(bitmap, SourceArea{0, 0, c.width, c.height}, size,
                                          QRect(QPoint(0, 0), size));
    ASSERT_FALSE(viewer.isNull());

    Host host = {{c.outWidth, c.outHeight}, {}};
    MemoryStream file = {&qgf};
    const QgfStreamRequest asked = {
        ReadMemoryStream, &file,       qgf.size(), 0,      PixelLayout::Bgr24,
        HostChoose,       HostProvide, &host,      nullptr};
    ASSERT_EQ(QgfDecodeStream(asked, &result), QgfStatus::Ok) << result.message;
    const Rows& shrunk = host.rows;
    ASSERT_EQ(shrunk.width, c.outWidth);
    ASSERT_EQ(shrunk.height, c.outHeight);

    int largest = 0;
    int differing = 0;
    for (uint32_t y = 0; y < c.outHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(viewer.constScanLine(static_cast<int>(y)));
        for (uint32_t x = 0; x < c.outWidth; ++x) {
            const uint8_t* ours = shrunk.bytes.data() + y * shrunk.stride + x * 3;
            const int theirs[3] = {qBlue(line[x]), qGreen(line[x]), qRed(line[x])};
            for (int k = 0; k < 3; ++k) {
                const int difference = std::abs(ours[k] - theirs[k]);
                largest = std::max(largest, difference);
                differing += difference != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_LE(largest, 1) << differing << " levels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PluginShrink,
    ::testing::Values(ShrinkCase{"thumbnail_640x480_to_128x96", 640, 480, false, 128, 96},
                      ShrinkCase{"interlaced_300x200_to_128x85", 300, 200, true, 128, 85},
                      ShrinkCase{"odd_factor_997x13_to_101x7", 997, 13, false, 101, 7},
                      ShrinkCase{"by_more_than_a_hundred_3000x40_to_7x3", 3000, 40, false, 7, 3},
                      ShrinkCase{"one_axis_501x301_to_501x100", 501, 301, false, 501, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
