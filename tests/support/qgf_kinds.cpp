/*
 * Lists images across the colour types and depths of PNG, each with a name that tells its
 * properties. One builder makes them all: it takes a generated pattern, adds a transparent colour
 * and a background if asked, and composes the name from the same arguments. One list crosses all
 * the options, the other is a short choice of very small images.
 */
#include "tests/support/qgf_kinds.h"

namespace {

struct Variant {
    bool interlaced;
    bool background;
    bool transparency;
};

// A background and a transparent colour that the image's own samples can hold.
NamedImage Make(int colorType, int bitDepth, uint32_t width, uint32_t height, Variant v) {
    PngImage image = PatternImage(colorType, bitDepth, width, height, v.interlaced);
    const uint16_t max = static_cast<uint16_t>((1u << bitDepth) - 1);
    if (v.transparency) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            image.paletteAlpha = {0, 128, 255};
            // tRNS may not have more entries than the palette, so a 1-bit image, with two colours,
            // keeps only 0 and 128. Palette entries beyond the list count as opaque.
            image.paletteAlpha.resize(image.palette.size() < 3 ? image.palette.size() : 3);
        } else {
            // Taken from the first pixel, so at least that one matches and is transparent. RGB
            // uses its three samples; in a grey image only the grey value counts.
            png_color_16 color = {};
            color.gray = image.samples[0];
            color.red = image.samples[0];
            color.green = image.samples[colorType == PNG_COLOR_TYPE_RGB ? 1 : 0];
            color.blue = image.samples[colorType == PNG_COLOR_TYPE_RGB ? 2 : 0];
            image.transparent = color;
        }
    }
    if (v.background) {
        png_color_16 color = {};
        // Index 1 exists even in the smallest palette, that of depth 1.
        color.index = 1;
        // Fractions of the maximum stay in range at any depth and differ between channels: depth 8
        // gives grey 85, red 51, green 219 and blue 127.
        color.gray = static_cast<uint16_t>(max / 3);
        color.red = static_cast<uint16_t>(max / 5);
        color.green = static_cast<uint16_t>(max - max / 7);
        color.blue = static_cast<uint16_t>(max / 2);
        image.background = color;
    }
    // An example is type2_depth8_7x5_interlaced_bKGD. Every argument goes into the name, so two
    // images share one only if they were made alike.
    std::string name = "type" + std::to_string(colorType) + "_depth" + std::to_string(bitDepth) +
                       "_" + std::to_string(width) + "x" + std::to_string(height);
    name += v.interlaced ? "_interlaced" : "";
    name += v.background ? "_bKGD" : "";
    name += v.transparency ? "_tRNS" : "";
    return {name, image};
}

bool TransparencyApplies(int colorType) {
    return (colorType & PNG_COLOR_MASK_ALPHA) == 0;  // tRNS is not allowed with alpha
}

}  // namespace

// The 11 pairs of type and depth without alpha give 8 images each and the 4 with alpha give 4
// each, so 104 in all, and three special sizes make it 107.
std::vector<NamedImage> EveryKind() {
    struct TypeDepths {
        int colorType;
        std::vector<int> depths;
    };
    const TypeDepths types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    std::vector<NamedImage> kinds;
    for (const TypeDepths& t : types) {
        for (int depth : t.depths) {
            for (bool interlaced : {false, true}) {
                for (bool background : {false, true}) {
                    for (bool transparency : {false, true}) {
                        if (transparency && !TransparencyApplies(t.colorType)) {
                            continue;
                        }
                        kinds.push_back(
                            Make(t.colorType, depth, 7, 5, {interlaced, background, transparency}));
                    }
                }
            }
        }
    }
    // Sizes at the ends: one pixel, and rows long enough to need several IDAT bytes each.
    kinds.push_back(Make(PNG_COLOR_TYPE_RGB, 8, 1, 1, {false, false, false}));
    kinds.push_back(Make(PNG_COLOR_TYPE_RGB_ALPHA, 8, 33, 3, {true, true, false}));
    kinds.push_back(Make(PNG_COLOR_TYPE_PALETTE, 1, 1, 40, {false, false, false}));
    return kinds;
}

// The 1-bit image is 9 pixels wide, so each of its rows runs one pixel into a second byte.
std::vector<NamedImage> KindsToCorrupt() {
    return {
        Make(PNG_COLOR_TYPE_GRAY, 8, 5, 3, {false, false, false}),
        Make(PNG_COLOR_TYPE_GRAY, 1, 9, 3, {false, true, true}),
        Make(PNG_COLOR_TYPE_RGB, 8, 5, 3, {false, false, false}),
        Make(PNG_COLOR_TYPE_RGB, 8, 4, 3, {true, false, false}),  // direct rows, interlaced
        Make(PNG_COLOR_TYPE_PALETTE, 4, 5, 3, {false, true, true}),
        Make(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 5, 3, {false, false, false}),
        Make(PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 3, {false, true, false}),
        Make(PNG_COLOR_TYPE_RGB_ALPHA, 16, 3, 3, {true, false, false}),
    };
}
