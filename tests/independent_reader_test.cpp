// A BMP written from a decoded QGF file opens in an independent reader (Pillow) with the
// pixels that reader sees in the original PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The name becomes the base of the case's three file names, so it must differ from case to case.
struct ReaderCase {
    const char* name;
    PngImage image;
};

using IndependentReader = CoreTest;

TEST_F(IndependentReader, PillowReadsTheWrittenBmpAsTheOriginalPng) {
    // Width 5 gives 15 bytes of RGB a row, padded to 16 in the surface; width 4 gives 12, which
    // needs no padding.
    const ReaderCase cases[] = {
        {"rgb5", PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)},
        {"rgb4", PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)},
        {"rgbInterlaced", PatternImage(PNG_COLOR_TYPE_RGB, 8, 33, 17, true)},
        {"palette4", PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 9, 7)},
        {"gray8", PatternImage(PNG_COLOR_TYPE_GRAY, 8, 6, 5)},
        {"gray1", PatternImage(PNG_COLOR_TYPE_GRAY, 1, 11, 3)},
    };
    TempDir dir;
    std::string command = "/usr/bin/python3 " AQ_TEST_SOURCE_DIR "/support/same_pixels.py";
    for (const ReaderCase& c : cases) {
        const Bytes png = EncodePng(c.image);
        const std::string pngPath = dir.File(std::string(c.name) + ".png");
        const std::string qgfPath = dir.File(std::string(c.name) + ".qgf");
        const std::string bmpPath = dir.File(std::string(c.name) + ".bmp");
        WriteBytes(pngPath, png);
        WriteBytes(qgfPath, PngToQgf(png));
        // Each load replaces the picture in the shared Surface, so it is saved before the next
        // case loads.
        ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, qgfPath.c_str(), 1), 1) << c.name;
        ASSERT_EQ(SaveBmp(TestWindow(), bmpPath.c_str(), &Surface), 1) << c.name;
        // Arguments go in pairs, the BMP before its PNG; the quotes keep a path with spaces in one
        // argument.
        command += " '" + bmpPath + "' '" + pngPath + "'";
    }
    // One run of the script checks all the pairs, and an exit status of 0 is the pass.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // A load can return 1 and still show decoder warnings in a box, so the results above don't
    // rule that out.
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
}

}  // namespace
