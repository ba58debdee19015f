// Every heap block of the loader and the writer made to fail in turn, and the bitmap:
// each failure shows its box, returns 0 and leaves nothing held.
#include <gtest/gtest.h>

#include <string>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const char kNoMemory[] = "Memory allocation Error Not Enough Memory";

struct LoadKind {
    const char* name;
    PngImage image;
};

void PrintTo(const LoadKind& k, std::ostream* os) {
    *os << k.name;
}

PngImage WithBackground(PngImage image) {
    image.background = png_color_16{1, 40, 50, 60, 0};
    return image;
}

PngImage PaletteWithTransparency() {
    PngImage image = WithBackground(PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 5, 3));
    image.paletteAlpha = {0, 128, 255};
    return image;
}

class LoadAllocationFailure : public LoaderTest, public ::testing::WithParamInterface<LoadKind> {};

bool IsDecoderBoxes(const RecordedBox& box, const std::string& path) {
    return box.caption == "Ambre Quill View" &&
           box.text.rfind(path + ": libpng warning: ", 0) == 0 && box.text.back() == '\n';
}

TEST_P(LoadAllocationFailure, EachBlockFailingInTurnShowsItsBoxAndReleasesEverything) {
    const PngImage& image = GetParam().image;
    const std::string previous = dir.File("previous.qgf");
    WriteBytes(previous, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2)));
    WriteBytes(path, EncodeQgf(image));

    AllocationRecorder heap;
    ASSERT_EQ(LoadFile(path), 1);
    ASSERT_TRUE(Recorder.boxes.empty()) << BoxTexts();
    const std::vector<AllocationRequest> requests = heap.requests();
    ASSERT_EQ(heap.LiveBlocks(), 0u);

    // The loader's own blocks are all there: the file image first and one row table. No
    // block of row buffers: every decoded row fits in the surface's stride, padded or not.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].site, AllocationSite::FileImage);
    size_t tables = 0;
    size_t buffers = 0;
    for (const AllocationRequest& r : requests) {
        tables += r.site == AllocationSite::RowTable;
        buffers += r.site == AllocationSite::RowBuffers;
    }
    EXPECT_EQ(tables, 1u);
    EXPECT_EQ(buffers, 0u);

    for (size_t i = 0; i < requests.size(); ++i) {
        const AllocationSite site = requests[i].site;
        SCOPED_TRACE("request " + std::to_string(i) + ": " + SiteName(site));
        ASSERT_EQ(LoadFile(previous), 1);
        Recorder.boxes.clear();
        heap.Clear();
        heap.FailRequest(i);

        EXPECT_EQ(LoadFile(path), 0);
        EXPECT_EQ(heap.LiveBlocks(), 0u);
        EXPECT_STREQ(Surface.path, previous.c_str());
        ASSERT_FALSE(Recorder.boxes.empty());
        if (site != AllocationSite::Decoder || Recorder.boxes[0].text == kNoMemory) {
            // The loader's own blocks, and the decoder's info record, which the loader
            // creates itself: the memory box, alone.
            EXPECT_EQ(BoxTexts(), kNoMemory);
        } else {
            // Inside the decoder: its boxes, one for what it warned of, then the error.
            for (const RecordedBox& box : Recorder.boxes) {
                EXPECT_TRUE(IsDecoderBoxes(box, path)) << BoxTexts();
            }
            EXPECT_LE(Recorder.boxes.size(), 2u) << BoxTexts();
        }
        // At most the new, partly written image is left in the surface; nothing else.
        EXPECT_EQ(Recorder.liveBitmaps, Surface.bitsPerPixel != 0 ? 1 : 0);
        EXPECT_EQ(Recorder.liveContexts, Recorder.liveBitmaps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadAllocationFailure,
    ::testing::Values(LoadKind{"rgbPaddedRows", PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)},
                      LoadKind{"rgbUnpaddedRows", PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3)},
                      LoadKind{"rgbInterlaced", PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 4, true)},
                      LoadKind{"paletteComposited", PaletteWithTransparency()},
                      LoadKind{"rgba16Composited",
                               WithBackground(PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 16, 3, 2))},
                      LoadKind{"grey1", PatternImage(PNG_COLOR_TYPE_GRAY, 1, 9, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

using LoadBitmapFailure = LoaderTest;

TEST_F(LoadBitmapFailure, ShowsTheBitmapBoxAndHoldsNothing) {
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3));
    AllocationRecorder heap;
    for (FailStep step : {FailStep::MemoryContext, FailStep::Bitmap}) {
        Recorder.boxes.clear();
        Recorder.failNext = step;
        EXPECT_EQ(Load(qgf), 0);
        EXPECT_EQ(BoxTexts(), step == FailStep::Bitmap
                                  ? "内部エラーです（CreateDIBSection in ZBmake）"
                                  : "内部エラーです（CreateCompatibleDC in ZBmake）");
        EXPECT_EQ(heap.LiveBlocks(), 0u);
        EXPECT_EQ(Surface.bitsPerPixel, 0);
    }
}

class SaveAllocationFailure : public CoreTest {
  protected:
    TempDir dir;
};

TEST_F(SaveAllocationFailure, SixteenBitRowBufferFailingShowsTheMemoryBoxAndKeepsTheOldFile) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 5, 3, 16, 1), 1);
    const std::string path = dir.File("old.bmp");
    const Bytes old(100, 'o');
    WriteBytes(path, old);
    AllocationRecorder heap;
    ASSERT_EQ(SaveBmp(TestWindow(), path.c_str(), &Surface), 1);
    ASSERT_EQ(heap.requests().size(), 1u);
    EXPECT_EQ(heap.requests()[0].site, AllocationSite::WriterRow);
    EXPECT_EQ(heap.requests()[0].bytes, 16u);  // one 24-bit output row: 15 bytes and padding

    WriteBytes(path, old);
    heap.Clear();
    heap.FailRequest(0);
    EXPECT_EQ(SaveBmp(TestWindow(), path.c_str(), &Surface), 0);
    EXPECT_EQ(BoxTexts(), kNoMemory);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.bmp"});
}

// Any other depth is written straight from the surface: no block to fail.
TEST_F(SaveAllocationFailure, OtherDepthsTakeNoHeapBlockAtAll) {
    AllocationRecorder heap;
    for (int bits : {24, 8, 32}) {
        ASSERT_EQ(ZBmake(TestWindow(), &Surface, 5, 3, bits, 1), 1);
        EXPECT_EQ(SaveBmp(TestWindow(), dir.File("a.bmp").c_str(), &Surface), 1);
    }
    EXPECT_TRUE(heap.requests().empty());
    EXPECT_TRUE(Recorder.boxes.empty());
}

}  // namespace
