/*
 * Saves surfaces with SaveBmp into a temporary directory and compares the files with what the
 * surface's memory and header call for. A test first makes the shared Surface with ZBmake or
 * LoadGraphic, since the pixel memory and its size come from there, then saves it and reads the
 * file back. The recorded boxes and the directory's entries show what a failed save reports and
 * leaves behind. The last tests turn to the temporary file that OpenOutput makes beside the target
 * and to how its name is recognised.
 */
#include "files/save_bmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "files/load_graphic.h"
#include "port/file_system.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

uint32_t Le32(const Bytes& b, size_t at) {
    // The top byte is widened first, because as a promoted int a value from 0x80 up would be
    // shifted into the sign bit. The bytes 0x36, 0x10, 0x0E, 0 give 921654. The caller must know
    // that four bytes exist from `at` on.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

uint16_t Le16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

class SaveTest : public CoreTest {
  protected:
    // Fills the pixel memory, padding included, with bytes that tell their offset.
    void FillPixels() {
        // Needs a surface already made, as biSizeImage sets the range. The values repeat after 256
        // bytes, so in the 24 and 36 bytes filled here each one differs, and a swapped row or
        // shifted byte shows.
        for (uint32_t i = 0; i < Surface.header.biSizeImage; ++i) {
            Surface.pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        }
    }
    Bytes Memory(uint64_t from, uint64_t length) const {
        return Bytes(Surface.pixels + from, Surface.pixels + from + length);
    }
    int Save(const std::string& path) { return SaveBmp(TestWindow(), path.c_str(), &Surface); }

    TempDir dir;
};

TEST_F(SaveTest, TopDown3x2GivesThe78ByteFileBottomRowFirst) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 3, 2, 24, 1), 1);
    FillPixels();
    const std::string path = dir.File("a.bmp");
    ASSERT_EQ(Save(path), 1);
    const Bytes file = ReadBytes(path);
    // A row of three pixels is 9 bytes, padded to 12; two rows make 24, and 54 bytes of headers
    // bring the file to 78. In top-down memory the bottom row is the second, at offset 12, and the
    // file starts with it.
    ASSERT_EQ(file.size(), 78u);
    const Bytes head(file.begin(), file.begin() + 54);
    const Bytes expected = {'B', 'M', 78, 0, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                            40,  0,   0,  0, 3,  0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0,
                            0,   0,   0,  0, 24, 0, 0, 0,  //
                            0,   0,   0,  0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), Memory(12, 12));  // padding too
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), Memory(0, 12));
    EXPECT_EQ(Surface.header.biHeight, -2);  // the surface's own header is left alone
    EXPECT_TRUE(Recorder.boxes.empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.bmp"});
}

struct SizeCase {
    int32_t width;
    int32_t height;
    int32_t bits;
    uint32_t fileSize;
    uint32_t pixelOffset;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << "x" << c.bits;
}

class SaveSizes : public SaveTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SaveSizes, FileAndOffsetMatchTheDepth) {
    const SizeCase& c = GetParam();
    // Filled before ZBmake, because the reserved byte stored as 0 here is expected as 1 in the
    // file.
    for (int i = 0; i < 256; ++i) {
        Surface.colorTable[i] = {static_cast<uint8_t>(i), 2, 3, 0};
    }
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, c.width, c.height, c.bits, 1), 1);
    const std::string path = dir.File("s.bmp");
    ASSERT_EQ(Save(path), 1);
    const Bytes file = ReadBytes(path);
    EXPECT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(Le32(file, 2), c.fileSize);
    EXPECT_EQ(Le32(file, 10), c.pixelOffset);
    EXPECT_EQ(Le16(file, 28), c.bits);
    // The colour table fills the gap between the headers and the pixels, 4 bytes a colour: (1078 -
    // 54) / 4 = 256 at 8 bits, and 0 at 24 and 32, where the loop below does nothing.
    const uint32_t colors = (c.pixelOffset - 54) / 4;
    EXPECT_EQ(Le32(file, 46), colors);
    EXPECT_EQ(Le32(file, 50), colors);
    for (uint32_t i = 0; i < colors; ++i) {
        // As the surface holds them: ZBpalette set every reserved byte to 1.
        EXPECT_EQ(Bytes(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i),
                  (Bytes{static_cast<uint8_t>(i), 2, 3, 1}));
    }
}

// Rows are padded to 4 bytes: three 4-bit pixels take 2 bytes and are stored in 4, so three rows
// give 12, behind 16 colours of 4 bytes each.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, SaveSizes,
                         ::testing::Values(SizeCase{640, 480, 24, 921654, 54},
                                           SizeCase{100, 100, 8, 11078, 1078},
                                           SizeCase{3, 3, 4, 54 + 64 + 12, 54 + 64},
                                           SizeCase{5, 2, 32, 54 + 40, 54}));

TEST_F(SaveTest, BottomUpSurfaceIsWrittenAsItsMemoryStands) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 3, 3, 24, 0), 1);
    FillPixels();
    const std::string path = dir.File("b.bmp");
    ASSERT_EQ(Save(path), 1);
    const Bytes file = ReadBytes(path);
    EXPECT_EQ(Le32(file, 22), 3u);
    // Bottom-up memory already starts with the bottom row, so the three rows of 12 bytes go out
    // unchanged.
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), Memory(0, 36));
}

class SixteenBits : public SaveTest, public ::testing::WithParamInterface<bool> {};

// Whatever the row order of the surface, the image's bottom row is written first: the
// memory's last row of a top-down surface, its first row of a bottom-up one.
TEST_P(SixteenBits, SurfaceBecomes24BitsFileBottomRowFirst) {
    const bool topDown = GetParam();
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 3, 2, 16, topDown ? 1 : 0), 1);
    // Input rows of 8 bytes: three pixels and 2 bytes of padding.
    const uint16_t first[3] = {0x7FFF, 0x8000, 0x7C00};
    const uint16_t second[3] = {0x03E0, 0x801F, 0x1234};
    for (int x = 0; x < 3; ++x) {
        Surface.pixels[2 * x] = first[x] & 0xFF;
        Surface.pixels[2 * x + 1] = first[x] >> 8;
        Surface.pixels[8 + 2 * x] = second[x] & 0xFF;
        Surface.pixels[8 + 2 * x + 1] = second[x] >> 8;
    }
    // Marks the first row's input padding, which must not turn up in the file: its 12-byte rows
    // end in three zero bytes of their own.
    Surface.pixels[6] = Surface.pixels[7] = 0xEE;
    const std::string path = dir.File("c.bmp");
    ASSERT_EQ(Save(path), 1);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(Le32(file, 2), 78u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 22), 2u);
    EXPECT_EQ(Le16(file, 28), 24);
    EXPECT_EQ(Le32(file, 34), 24u);
    // 0x1234: blue 0x14, green 0x11, red 0x04, each times 8; padding 0.
    const Bytes firstRow = {248, 248, 248, 0, 0, 0, 0, 0, 248, 0, 0, 0};
    const Bytes secondRow = {0, 248, 0, 248, 0, 0, 0xA0, 0x88, 0x20, 0, 0, 0};
    const Bytes& bottom = topDown ? secondRow : firstRow;
    const Bytes& top = topDown ? firstRow : secondRow;
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), bottom);
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), top);
    EXPECT_EQ(Surface.header.biBitCount, 16);
    EXPECT_EQ(Surface.header.biHeight, topDown ? -2 : 2);
}

INSTANTIATE_TEST_SUITE_P(RowOrders, SixteenBits, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "topDown" : "bottomUp"; });

TEST_F(SaveTest, PaddingOfADecodedFivePixelImageIsZero) {
    const std::string qgf = dir.File("five.qgf");
    WriteBytes(qgf, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, qgf.c_str(), 1), 1);
    const std::string path = dir.File("five.bmp");
    ASSERT_EQ(Save(path), 1);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 54u + 16 * 3);
    for (int row = 0; row < 3; ++row) {
        // Five pixels take 15 bytes, so each 16-byte row has one byte of padding, at index 15.
        EXPECT_EQ(file[54 + row * 16 + 15], 0) << "row " << row;
    }
}

TEST_F(SaveTest, EmptySurfaceWritesNothingAndShowsNothing) {
    const std::string path = dir.File("none.bmp");
    // No surface was made, so the save returns 0 without a box, unlike a target that cannot be
    // opened.
    EXPECT_EQ(Save(path), 0);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_TRUE(Recorder.boxes.empty());
}

struct OpenFailureCase {
    const char* name;
    // A function rather than a string, because the temporary directory does not exist until the
    // test runs.
    std::string (*path)(const TempDir&);
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveOpenFailure : public SaveTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(SaveOpenFailure, ShowsTheNotFoundBoxAndLeavesNothing) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 2, 2, 24, 1), 1);
    // One case needs this folder as its target; in the other it just stands by, so both expect the
    // same entries afterwards.
    ASSERT_TRUE(MakeFolder(dir.File("folder")));
    const std::string path = GetParam().path(dir);
    EXPECT_EQ(Save(path), 0);
    EXPECT_EQ(BoxTexts(), "File Not Found : at open write file [" + path + "]");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveOpenFailure,
    ::testing::Values(
        OpenFailureCase{"missingDirectory", [](const TempDir& d) { return d.File("no/x.bmp"); }},
        OpenFailureCase{"targetIsADirectory", [](const TempDir& d) { return d.File("folder"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Whoever supervises a writer finds what a dead one left by its name.
TEST(TemporaryFileName, NamesItsProcess) {
    EXPECT_TRUE(IsTemporaryFileOf(".aqview-4711-a1B2c3.tmp", 4711));
    // The process number must match as a whole, so 471 and 47110 both fail for 4711. A random part
    // one character short, a cut ending and a trailing character fail too.
    for (const char* other :
         {".aqview-471-a1B2c3.tmp", ".aqview-47110-a1B2c3.tmp", ".aqview-4711-a1B2c.tmp",
          ".aqview-4711-a1B2c3.tm", "x.tmp", ".aqview-4711-a1B2c3.tmpx", ""}) {
        EXPECT_FALSE(IsTemporaryFileOf(other, 4711)) << other;
    }
}

// While a save is under way, the file beside the target carries this process's name.
TEST(TemporaryFileName, IsGivenToTheFileBesideTheTarget) {
    TempDir dir;
    OutputFile out;
    ASSERT_TRUE(OpenOutput(out, dir.File("x.bmp").c_str()));
    const std::vector<std::string> entries = dir.Entries();
    // The one entry is the temporary file, as the target does not exist under its own name yet.
    // AbandonOutput has to remove it again.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(IsTemporaryFileOf(entries[0].c_str(), getpid())) << entries[0];
    AbandonOutput(out);
    EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
