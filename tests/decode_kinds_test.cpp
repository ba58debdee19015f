// Every kind of PNG decodes to its true picture as blue-green-red bytes: each colour type
// at each bit depth, interlaced or not, with and without bKGD and tRNS. The expected
// bytes are worked out here from the samples the fixture wrote, independently of the
// decoder's transformations.
#include <gtest/gtest.h>

#include <string>

#include "files/load_graphic.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/temp_dir.h"

namespace {

// libpng's compositing: the exact rounding of (fg * a + bg * (max - a)) / max.
uint32_t Composite(uint32_t fg, uint32_t alpha, uint32_t bg, uint32_t max) {
    return (fg * alpha + bg * (max - alpha) + max / 2) / max;
}

uint8_t To8(uint32_t value, int depth) {
    switch (depth) {
        case 16:
            return static_cast<uint8_t>(value >> 8);
        case 8:
            return static_cast<uint8_t>(value);
        default:
            return static_cast<uint8_t>(value * 255 / ((1u << depth) - 1));
    }
}

// The picture as blue-green-red bytes, row by row, without padding.
Bytes ExpectedBgr(const PngImage& image) {
    const int channels = ChannelCount(image.colorType);
    const bool color = (image.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool palette = image.colorType == PNG_COLOR_TYPE_PALETTE;
    // Palette entries and expanded grey are 8-bit; 16-bit samples compose at 16 bits.
    const int depth = palette ? 8 : image.bitDepth < 8 ? 8 : image.bitDepth;
    const uint32_t max = (1u << depth) - 1;
    auto widen = [&](uint32_t v) { return image.bitDepth < 8 ? To8(v, image.bitDepth) : v; };

    uint32_t background[3] = {0, 0, 0};  // red, green, blue; black unless the file names one
    if (image.background) {
        const png_color_16& b = *image.background;
        if (palette) {
            const png_color& entry = image.palette[b.index];
            background[0] = entry.red, background[1] = entry.green, background[2] = entry.blue;
        } else if (color) {
            background[0] = b.red, background[1] = b.green, background[2] = b.blue;
        } else {
            background[0] = background[1] = background[2] = widen(b.gray);
        }
    }

    Bytes bgr;
    for (size_t p = 0; p < size_t{image.width} * image.height; ++p) {
        const uint16_t* s = &image.samples[p * channels];
        uint32_t rgb[3];
        uint32_t alpha = max;
        if (palette) {
            const png_color& entry = image.palette[s[0]];
            rgb[0] = entry.red, rgb[1] = entry.green, rgb[2] = entry.blue;
            if (s[0] < image.paletteAlpha.size()) {
                alpha = image.paletteAlpha[s[0]];
            }
        } else if (color) {
            rgb[0] = s[0], rgb[1] = s[1], rgb[2] = s[2];
            if (channels == 4) {
                alpha = s[3];
            }
        } else {
            rgb[0] = rgb[1] = rgb[2] = widen(s[0]);
            if (channels == 2) {
                alpha = s[1];
            }
        }
        // A single transparent colour counts only where the file gives a background to
        // show through; without one, grey and RGB images show it as it is.
        if (image.transparent && image.background) {
            const png_color_16& t = *image.transparent;
            const bool match =
                color ? s[0] == t.red && s[1] == t.green && s[2] == t.blue : s[0] == t.gray;
            if (match) {
                alpha = 0;
            }
        }
        for (int c = 2; c >= 0; --c) {
            const uint32_t composed = Composite(rgb[c], alpha, background[c], max);
            bgr.push_back(To8(composed, depth));
        }
    }
    return bgr;
}

class DecodeKinds : public CoreTest, public ::testing::WithParamInterface<NamedImage> {
  protected:
    TempDir dir;
};

TEST_P(DecodeKinds, ShowsTheTruePictureAsBgr) {
    const PngImage& image = GetParam().image;
    const Bytes png = EncodePng(image);
    ASSERT_FALSE(png.empty());
    const std::string path = dir.File("kind.qgf");
    WriteBytes(path, PngToQgf(png));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 1) << BoxTexts();
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
    ASSERT_EQ(Surface.width, static_cast<int32_t>(image.width));
    ASSERT_EQ(Surface.height, static_cast<int32_t>(image.height));
    const Bytes expected = ExpectedBgr(image);
    const uint64_t stride = SurfaceStride(&Surface);
    const size_t rowBytes = size_t{image.width} * 3;
    for (uint32_t y = 0; y < image.height; ++y) {
        const Bytes row(Surface.pixels + y * stride, Surface.pixels + y * stride + rowBytes);
        const Bytes want(expected.begin() + y * rowBytes, expected.begin() + (y + 1) * rowBytes);
        EXPECT_EQ(row, want) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeKinds, ::testing::ValuesIn(EveryKind()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
