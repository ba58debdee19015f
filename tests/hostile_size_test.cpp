// Files that claim sizes they cannot hold: an IHDR at and beyond libpng's limits, at the
// 2 GiB edge of the bitmap and where width x 3 no longer fits 32 bits, and chunks that
// claim a gigabyte. Each is refused at once, in the decoder's boxes (one for each warning,
// then the error) or the bitmap's, without a large allocation: no heap block beyond one row
// of the claimed width, and no bitmap beyond the limit.
#include <gtest/gtest.h>

#include <string>

#include "files/load_graphic.h"
#include "platform/memory/memory_dib.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// One decoded row at libpng's widest, 10^6 pixels of 8 bytes: the largest block a size
// within the limits may legitimately need before any pixel is read.
constexpr size_t kLargestRow = 8'000'000 + 64;

const char kNoBitmap[] = "内部エラーです（CreateDIBSection in ZBmake）";

class HostileTest : public LoaderTest {
  protected:
    AllocationRecorder heap;
};

struct SizeCase {
    const char* name;
    uint32_t width;
    uint32_t height;
    const char* decoderLines;  // '|' between lines; none: the bitmap's box
    // A row this wide does not fit a 32-bit address space, which libpng says first there.
    bool tooWideFor32Bits = false;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileSize : public HostileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HostileSize, IsRefusedAtOnceWithoutALargeAllocation) {
    const SizeCase& c = GetParam();
    // A whole small RGB file with only its IHDR's sizes changed (and its CRC made right).
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2));
    SetImageSize(qgf, c.width, c.height);
    EXPECT_EQ(Load(qgf), 0);
    std::string lines = c.decoderLines != nullptr ? c.decoderLines : "";
    if (c.tooWideFor32Bits && sizeof(size_t) == 4) {
        lines = "Image width is too large for this architecture|" + lines;
    }
    EXPECT_EQ(BoxTexts(), c.decoderLines != nullptr ? DecoderBoxes(lines) : kNoBitmap);
    EXPECT_LE(heap.Largest(), kLargestRow);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
    EXPECT_EQ(Recorder.liveBitmaps, 0);
    EXPECT_EQ(Surface.bitsPerPixel, 0);
}

constexpr uint32_t kLimit = 1'000'000;  // libpng's default limit on each side

INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileSize,
    ::testing::Values(
        SizeCase{"widthOverLibpngLimit", kLimit + 1, 1,
                 "Image width exceeds user limit in IHDR|Invalid IHDR data"},
        SizeCase{"heightOverLibpngLimit", 1, kLimit + 1,
                 "Image height exceeds user limit in IHDR|Invalid IHDR data"},
        SizeCase{"widthLargestPngAllows", 0x7FFFFFFF, 1,
                 "Image width exceeds user limit in IHDR|Invalid IHDR data", true},
        SizeCase{"widthBeyond31Bits", 0x80000000, 1, "PNG unsigned integer out of range"},
        SizeCase{"heightAllOnes", 1, 0xFFFFFFFF, "PNG unsigned integer out of range"},
        // 1431655766 x 3 is just over 2^32: a 32-bit row size would wrap to 2.
        SizeCase{"widthTimes3Wraps32Bits", 1431655766, 1,
                 "Image width exceeds user limit in IHDR|Invalid IHDR data", true},
        // Within libpng's limits, beyond the bitmap's: refused by the bitmap's creation.
        SizeCase{"bothAtLibpngLimit", kLimit, kLimit, nullptr},
        // Rows of 2^20 bytes (349525 x 3, padded); 2048 of them are exactly 2^31 bytes.
        SizeCase{"oneRowOver2GiB", 349525, 2049, nullptr},
        SizeCase{"widestTimes716Rows", kLimit, 716, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The edge itself: 349525 x 2048 asks the platform for exactly 2^31 bytes, the most it
// allows. The request is seen here without taking 2 GiB: the bitmap is made to fail.
TEST_F(HostileTest, TheEdgeAsksForExactly2GiB) {
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2));
    SetImageSize(qgf, 349525, 2048);
    Recorder.failNext = FailStep::Bitmap;
    EXPECT_EQ(Load(qgf), 0);
    EXPECT_EQ(Recorder.lastBitmapRequest, kMaxBitmapBytes);
    EXPECT_EQ(Surface.header.biSizeImage, 0x80000000u);
    EXPECT_LE(heap.Largest(), kLargestRow);
}

// The platform's rule at the edge, shown at a small limit: a bitmap of exactly the limit
// is made, one byte more is refused before any pixel memory is taken.
TEST(MemoryBitmapLimit, TheLimitItselfIsAllowedAndOneByteMoreIsNot) {
    BitmapInfoHeader header = {40, 4, -4, 1, 24, 0, 0, 0, 0, 0, 0};  // 4 rows of 12 bytes
    const RgbQuad colors[1] = {};
    uint8_t* pixels = nullptr;
    BitmapHandle made = MemoryBitmapCreate(&header, colors, &pixels, 48);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(pixels, nullptr);
    MemoryBitmapDelete(made);
    EXPECT_EQ(MemoryBitmapCreate(&header, colors, &pixels, 47), nullptr);
    EXPECT_EQ(pixels, nullptr);
}

// A small file that claims the tallest image libpng allows, of rows that are buffered: the
// sizes are taken (the bitmap is 4 MB), the rows are set up in a few blocks, not one per
// row, and the read ends where the data does.
TEST_F(HostileTest, TheTallestImageFromATinyFileEndsAtItsData) {
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 1, 1));
    SetImageSize(qgf, 1, kLimit);
    EXPECT_EQ(Load(qgf), 0);
    EXPECT_EQ(BoxTexts(), DecoderBoxes("Not enough image data"));
    EXPECT_LE(heap.Largest(), kLargestRow);
    EXPECT_LT(heap.requests().size(), 100u);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

struct ChunkCase {
    const char* type;
    const char* decoderLines;
};

void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.type;
}

class HostileChunk : public HostileTest, public ::testing::WithParamInterface<ChunkCase> {};

// A chunk before the image data that claims 1 GiB, in a file that ends behind its header.
TEST_P(HostileChunk, ClaimingAGigabyteTakesNoLargeBlock) {
    const ChunkCase& c = GetParam();
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3));
    qgf.resize(FindChunk(qgf, "IDAT"));
    const Bytes header = {0x40,
                          0,
                          0,
                          0,
                          static_cast<uint8_t>(c.type[0]),
                          static_cast<uint8_t>(c.type[1]),
                          static_cast<uint8_t>(c.type[2]),
                          static_cast<uint8_t>(c.type[3])};
    qgf.insert(qgf.end(), header.begin(), header.end());
    qgf.resize(qgf.size() + 64, 'x');
    EXPECT_EQ(Load(qgf), 0);
    EXPECT_EQ(BoxTexts(), DecoderBoxes(c.decoderLines));
    EXPECT_LT(heap.Largest(), size_t{1} << 20);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, HostileChunk,
    ::testing::Values(ChunkCase{"tEXt", "tEXt: chunk data is too large|Read Error"},
                      ChunkCase{"zTXt", "zTXt: chunk data is too large|Read Error"},
                      ChunkCase{"iTXt", "iTXt: chunk data is too large|Read Error"},
                      ChunkCase{"sPLT", "sPLT: chunk data is too large|Read Error"},
                      ChunkCase{"eXIf", "eXIf: chunk data is too large|Read Error"},
                      ChunkCase{"pCAL", "pCAL: chunk data is too large|Read Error"},
                      ChunkCase{"sCAL", "sCAL: chunk data is too large|Read Error"},
                      ChunkCase{"iCCP", "iCCP: chunk data is too large|Read Error"},
                      ChunkCase{"quIT", "quIT: chunk data is too large|Read Error"},
                      ChunkCase{"IDAT", "IDAT: chunk data is too large|Read Error"}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
