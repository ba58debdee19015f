/*
 * Checks how ZBmake, ZBfree and ZBpalette build and release the global Surface on the recording
 * platform. Tests call them, then compare the surface's fields with expected values and the
 * Recorder's call list with the expected order. Recorder also counts live objects, which shows
 * leaks, and can make one chosen step fail. Tests that make two images clear the recorded calls or
 * set the failure in between, so that only the second ZBmake is judged.
 */
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_dib.h"
#include "tests/support/core_fixture.h"

namespace {

using Calls = std::vector<std::string>;

struct MakeCase {
    int32_t width;
    int32_t height;
    int32_t bits;
    int topDown;
    // Negative for a top-down image, the DIB convention for rows stored from the top.
    int32_t biHeight;
    uint32_t sizeImage;
    uint32_t colors;
    // Bytes from one row to the next, padding to a multiple of four included.
    uint64_t stride;
};

void PrintTo(const MakeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << "x" << c.bits << (c.topDown ? " top-down" : "");
}

using SurfaceTest = CoreTest;

class ZBmakeValues : public SurfaceTest, public ::testing::WithParamInterface<MakeCase> {};

TEST_P(ZBmakeValues, FillsTheHeaderAndMakesAZeroFilledBitmap) {
    const MakeCase& c = GetParam();
    // The path and the frame count are set first because ZBmake must leave them alone while it
    // fills in the rest.
    std::strcpy(Surface.path, "kept.qgf");
    Surface.frameCount = 7;
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, c.width, c.height, c.bits, c.topDown), 1);
    EXPECT_EQ(Surface.bitsPerPixel, c.bits);
    EXPECT_EQ(Surface.orientation, c.topDown ? -1 : 1);
    EXPECT_EQ(Surface.width, c.width);
    EXPECT_EQ(Surface.height, c.height);
    const BitmapInfoHeader& h = Surface.header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.biHeight);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, c.sizeImage);
    EXPECT_EQ(h.biClrUsed, c.colors);
    EXPECT_EQ(h.biClrImportant, c.colors);
    EXPECT_EQ(SurfaceStride(&Surface), c.stride);
    EXPECT_NE(Surface.previousBitmap, nullptr);
    EXPECT_NE(Surface.memoryDC, nullptr);
    EXPECT_EQ(Surface.palette != nullptr, c.colors != 0);
    EXPECT_STREQ(Surface.path, "kept.qgf");
    EXPECT_EQ(Surface.frameCount, 7);
    ASSERT_NE(Surface.pixels, nullptr);
    // ASSERT stops at the first byte that is not zero; EXPECT could report up to 921600 failures
    // for the largest case.
    for (uint32_t i = 0; i < c.sizeImage; ++i) {
        ASSERT_EQ(Surface.pixels[i], 0) << "byte " << i;
    }
    EXPECT_TRUE(Recorder.boxes.empty());
}

// Strides round up to four bytes: 641 pixels at 24 bits need 1923 bytes and take 1924, 3 pixels at
// 4 bits need 2 and take 4, and 5 pixels at 16 bits need 10 and take 12. The image size is the
// stride times the height, so the last case gives 12 * 2 = 24.
INSTANTIATE_TEST_SUITE_P(WorkedValues, ZBmakeValues,
                         ::testing::Values(MakeCase{640, 480, 24, 1, -480, 921600, 0, 1920},
                                           MakeCase{640, 480, 24, 0, 480, 921600, 0, 1920},
                                           MakeCase{641, 3, 24, 1, -3, 1924 * 3, 0, 1924},
                                           MakeCase{100, 100, 8, 1, -100, 10000, 256, 100},
                                           MakeCase{3, 3, 4, 0, 3, 12, 16, 4},
                                           MakeCase{5, 2, 32, 1, -2, 40, 0, 20},
                                           MakeCase{5, 2, 16, 1, -2, 24, 0, 12}));

TEST_F(SurfaceTest, ZBmakeAt8BitsBuildsAReservedPaletteOfAllEntries) {
    // Each channel gets its own ramp, so swapped channels would show: entry 200 has blue 200,
    // green 55 and red 100. The reserved byte starts at 0, so the 1 expected below must come from
    // ZBmake.
    for (int i = 0; i < 256; ++i) {
        Surface.colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                 static_cast<uint8_t>(i / 2), 0};
    }
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 100, 100, 8, 1), 1);
    EXPECT_EQ(Recorder.calls, (Calls{"GetWindowContext", "CreateMemoryContext",
                                     "ReleaseWindowContext", "CreateDibSection", "SelectBitmapInto",
                                     "SetDibColorTable(0,256)", "CreateLogicalPalette(256)"}));
    const LogPalette& p = Recorder.lastPalette;
    EXPECT_EQ(p.palVersion, 0x300);
    EXPECT_EQ(p.palNumEntries, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(p.palPalEntry[i].peRed, i / 2);
        EXPECT_EQ(p.palPalEntry[i].peGreen, 255 - i);
        EXPECT_EQ(p.palPalEntry[i].peBlue, i);
        EXPECT_EQ(p.palPalEntry[i].peFlags, 1);
        EXPECT_EQ(Surface.colorTable[i].reserved, 1);
        EXPECT_EQ(Surface.colorTable[i].blue, i);
    }
    // The bitmap took its colours from the table.
    EXPECT_EQ(Surface.dibSection->colors[200].blue, 200);
    // The mark must be in the bitmap's colours too, not just in Surface.colorTable.
    EXPECT_EQ(Surface.dibSection->colors[200].reserved, 1);
}

TEST_F(SurfaceTest, ZBmakeAt4BitsMakes16EntriesYetSets256Colours) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 3, 3, 4, 0), 1);
    EXPECT_EQ(Recorder.lastPalette.palNumEntries, 16);
    EXPECT_EQ(Recorder.calls.back(), "CreateLogicalPalette(16)");
    // The colour table is set just before the palette is made, hence the last call but one. Its
    // count stays 256 although a 4-bit image has only 16 colours.
    EXPECT_EQ(Recorder.calls[Recorder.calls.size() - 2], "SetDibColorTable(0,256)");
}

TEST_F(SurfaceTest, SecondZBmakeReleasesTheFirstImageInOrder) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 10, 10, 8, 1), 1);
    Recorder.calls.clear();
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 20, 20, 24, 1), 1);
    // The release must come before anything new is made. The stock bitmap is selected back before
    // the DIB section is deleted, since a bitmap still selected into a context must not be
    // deleted.
    const Calls release(Recorder.calls.begin(), Recorder.calls.begin() + 4);
    EXPECT_EQ(release, (Calls{"DeleteLogicalPalette", "SelectBitmapInto(stock)", "DeleteDibSection",
                              "DeleteMemoryContext"}));
    // A 24-bit image makes no palette, so a pointer left here would be the deleted one of the
    // 8-bit image.
    EXPECT_EQ(Surface.palette, nullptr);
    // One of each means that the second image exists and the first has left nothing behind.
    EXPECT_EQ(Recorder.liveBitmaps, 1);
    EXPECT_EQ(Recorder.liveContexts, 1);
}

struct FailCase {
    FailStep step;
    const char* text;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.text;
}

class ZBmakeFailure : public SurfaceTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ZBmakeFailure, ShowsItsInternalErrorAndLeavesTheSurfaceEmpty) {
    // An 8-bit image comes first so that a bitmap, a context and a palette all exist to be
    // released when the next call fails.
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 8, 8, 8, 1), 1);
    std::strcpy(Surface.path, "previous.qgf");
    // Set only after the first image is made, or that one would fail instead.
    Recorder.failNext = GetParam().step;
    EXPECT_EQ(ZBmake(TestWindow(), &Surface, 30, 20, 24, 1), 0);
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    EXPECT_EQ(Recorder.boxes[0].caption, "Error!");
    EXPECT_EQ(Recorder.boxes[0].text, GetParam().text);
    EXPECT_EQ(Recorder.boxes[0].style, 0x10u);
    EXPECT_EQ(Recorder.boxes[0].owner, TestWindow());
    EXPECT_EQ(Surface.bitsPerPixel, 0);
    EXPECT_EQ(Surface.memoryDC, nullptr);
    EXPECT_EQ(Surface.palette, nullptr);
    // The header already describes the refused image, 30 by 20 top-down, so it cannot tell whether
    // a surface holds one; bitsPerPixel is 0 here.
    EXPECT_EQ(Surface.header.biWidth, 30);
    EXPECT_EQ(Surface.header.biHeight, -20);
    EXPECT_STREQ(Surface.path, "previous.qgf");
    // The old image is gone too, and nothing was left behind.
    EXPECT_EQ(Recorder.liveBitmaps, 0);
    EXPECT_EQ(Recorder.liveContexts, 0);
    EXPECT_EQ(Recorder.livePalettes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZBmakeFailure,
    ::testing::Values(FailCase{FailStep::MemoryContext,
                               "内部エラーです（CreateCompatibleDC in ZBmake）"},
                      FailCase{FailStep::Bitmap, "内部エラーです（CreateDIBSection in ZBmake）"}));

// The stride is 32768 * 3 = 98304 bytes, and 21846 rows make 2147549184, which is 65536 over the
// limit; one row fewer would fit.
TEST_F(SurfaceTest, PixelMemoryBeyond2GiBIsRefusedWithoutAllocating) {
    // 2^31 bytes exactly is the largest allowed: 32768 x 21846 at 24 bits is just above.
    EXPECT_EQ(ZBmake(TestWindow(), &Surface, 32768, 21846, 24, 1), 0);
    EXPECT_EQ(BoxTexts(), "内部エラーです（CreateDIBSection in ZBmake）");
    Recorder.boxes.clear();
    // These sizes catch arithmetic that is too narrow. The first needs 3000000000000 bytes, which
    // cut to 32 bits would be 2112827392 and pass the limit; the second exceeds even a signed
    // 64-bit integer.
    EXPECT_EQ(ZBmake(TestWindow(), &Surface, 1000000, 1000000, 24, 1), 0);
    EXPECT_EQ(ZBmake(TestWindow(), &Surface, 0x7FFFFFFF, 0x7FFFFFFF, 24, 1), 0);
    // One box for each of the two calls since the list was cleared.
    EXPECT_EQ(Recorder.boxes.size(), 2u);
    EXPECT_EQ(Surface.bitsPerPixel, 0);
}

TEST_F(SurfaceTest, ZBfreeOnEmptyAndZBpaletteOn24BitsDoNothing) {
    EXPECT_EQ(ZBfree(TestWindow(), &Surface), 1);
    EXPECT_TRUE(Recorder.calls.empty());
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 4, 4, 24, 1), 1);
    Recorder.calls.clear();
    EXPECT_EQ(ZBpalette(&Surface), nullptr);
    EXPECT_TRUE(Recorder.calls.empty());
}

}  // namespace
