// Every kind of PNG decodes to its true picture as blue-green-red bytes: each colour type
// at each bit depth, interlaced or not, with and without bKGD and tRNS. The expected
// bytes are worked out here from the samples the fixture wrote, independently of the
// decoder's transformations.
#include <gtest/gtest.h>

#include <string>

#include "files/load_graphic.h"
#include "tests/core_fixture.h"
#include "tests/png_fixture.h"
#include "tests/temp_dir.h"

namespace {

struct Kind {
    int colorType;
    int bitDepth;
    bool interlaced;
    bool background;
    bool transparency;
};

std::string KindName(const Kind& k) {
    return "type" + std::to_string(k.colorType) + "_depth" + std::to_string(k.bitDepth) +
           (k.interlaced ? "_interlaced" : "") + (k.background ? "_bKGD" : "") +
           (k.transparency ? "_tRNS" : "");
}

void PrintTo(const Kind& k, std::ostream* os) {
    *os << KindName(k);
}

PngImage MakeImage(const Kind& k) {
    // 7 x 5: odd enough for every interlace pass to be partial, and for buffered rows.
    PngImage image = PatternImage(k.colorType, k.bitDepth, 7, 5, k.interlaced);
    const uint16_t max = static_cast<uint16_t>((1u << k.bitDepth) - 1);
    if (k.transparency) {
        if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
            // Fewer entries than the palette has: the rest are opaque.
            for (size_t i = 0; i + 1 < image.palette.size() || i == 0; ++i) {
                image.paletteAlpha.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 40 + i * 7);
            }
        } else {
            // The first pixel's colour, so that it occurs.
            png_color_16 color = {};
            color.gray = image.samples[0];
            if (k.colorType == PNG_COLOR_TYPE_RGB) {
                color.red = image.samples[0];
                color.green = image.samples[1];
                color.blue = image.samples[2];
            }
            image.transparent = color;
        }
    }
    if (k.background) {
        png_color_16 color = {};
        color.index = 1;
        color.gray = static_cast<uint16_t>(max / 3);
        color.red = static_cast<uint16_t>(max / 5);
        color.green = static_cast<uint16_t>(max - max / 7);
        color.blue = static_cast<uint16_t>(max / 2);
        image.background = color;
    }
    return image;
}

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

class DecodeKinds : public CoreTest, public ::testing::WithParamInterface<Kind> {
  protected:
    TempDir dir;
};

TEST_P(DecodeKinds, ShowsTheTruePictureAsBgr) {
    const PngImage image = MakeImage(GetParam());
    const Bytes png = EncodePng(image);
    ASSERT_FALSE(png.empty());
    const std::string path = dir.File("kind.qgf");
    WriteBytes(path, PngToQgf(png));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 1) << BoxTexts();
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
    ASSERT_EQ(Surface.width, 7);
    ASSERT_EQ(Surface.height, 5);
    const Bytes expected = ExpectedBgr(image);
    const uint64_t stride = SurfaceStride(&Surface);
    for (uint32_t y = 0; y < 5; ++y) {
        const Bytes row(Surface.pixels + y * stride, Surface.pixels + y * stride + 21);
        const Bytes want(expected.begin() + y * 21, expected.begin() + (y + 1) * 21);
        EXPECT_EQ(row, want) << "row " << y;
    }
}

std::vector<Kind> AllKinds() {
    const std::vector<std::pair<int, std::vector<int>>> depths = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    std::vector<Kind> kinds;
    for (const auto& [type, bitDepths] : depths) {
        const bool canHaveTrns = (type & PNG_COLOR_MASK_ALPHA) == 0;
        for (int depth : bitDepths) {
            for (bool interlaced : {false, true}) {
                for (bool background : {false, true}) {
                    for (bool transparency : {false, true}) {
                        if (transparency && !canHaveTrns) {
                            continue;
                        }
                        kinds.push_back({type, depth, interlaced, background, transparency});
                    }
                }
            }
        }
    }
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeKinds, ::testing::ValuesIn(AllKinds()),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
