// Writes a QGF image of flat blocks of colour, 4 across and 3 down, interlaced, whose
// alpha varies from block to block over the file's background colour: a thumbnail of any
// size keeps each block's colour in the block's middle, so a scaled picture can be
// checked pixel for pixel against the viewer's, composition included.
#include <cstdio>
#include <cstdlib>

#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: write_blocks_qgf OUTPUT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::atoi(argv[2]));
    const auto height = static_cast<uint32_t>(std::atoi(argv[3]));
    if (width < 4 || height < 3) {
        std::fputs("write_blocks_qgf: at least 4 x 3 pixels, one for each block\n", stderr);
        return 2;
    }
    PngImage image;
    image.width = width;
    image.height = height;
    image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    image.interlaced = true;
    image.background = png_color_16{0, 40, 90, 200, 0};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t block = (y * 3 / height) * 4 + x * 4 / width;
            image.samples.push_back(static_cast<uint16_t>(block * 21 % 256));
            image.samples.push_back(static_cast<uint16_t>(255 - block * 17));
            image.samples.push_back(static_cast<uint16_t>(block * 53 % 256));
            image.samples.push_back(static_cast<uint16_t>(block % 3 == 0 ? 255 : block * 23));
        }
    }
    const Bytes qgf = EncodeQgf(image);
    if (qgf.empty()) {
        std::fputs("write_blocks_qgf: the PNG writer refused the image\n", stderr);
        return 1;
    }
    WriteBytes(argv[1], qgf);
    return 0;
}
