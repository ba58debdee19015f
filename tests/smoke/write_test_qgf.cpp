// Writes a QGF test image of the given size, made with the tests' own PNG writer: varied
// pixels, so that a picture shown shifted, scaled or in the wrong colour order shows.
#include <cstdio>
#include <cstdlib>

#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: write_test_qgf OUTPUT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::atoi(argv[2]));
    const auto height = static_cast<uint32_t>(std::atoi(argv[3]));
    if (width == 0 || height == 0) {
        std::fputs("write_test_qgf: the size must be positive\n", stderr);
        return 2;
    }
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, width, height));
    if (qgf.empty()) {
        std::fputs("write_test_qgf: the PNG writer refused the image\n", stderr);
        return 1;
    }
    WriteBytes(argv[1], qgf);
    return 0;
}
