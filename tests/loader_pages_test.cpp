// The loader's pages: the file's pages go back to the system as the decoder moves through
// them, only whole pages of the file that it has read, and most of the file by the end;
// the rows and the file's block are backed ahead of their writes. Neither changes the
// picture, and a system that refuses both loads it the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "files/load_graphic.h"
#include "port/memory_pages.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"

namespace {

// Samples that do not compress, so that the file is about as large as its picture: several
// megabytes of file for the decoder to move through.
PngImage NoiseImage(uint32_t width, uint32_t height, bool interlaced) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.interlaced = interlaced;
    std::mt19937 random(width * 7919 + height);
    image.samples.resize(size_t{width} * height * 3);
    for (uint16_t& sample : image.samples) {
        sample = static_cast<uint16_t>(random() & 0xFF);
    }
    return image;
}

bool IsPageMultiple(uintptr_t value) {
    return value % MemoryPageSize() == 0;
}

// [start, start + bytes) inside [begin, end).
bool Inside(const PageCall& call, const uint8_t* begin, const uint8_t* end) {
    return call.start >= begin && call.bytes <= static_cast<size_t>(end - call.start);
}

class LoaderPages : public LoaderTest {
  protected:
    // The first mismatch between the surface and the image's samples, or "" when the
    // surface shows the picture, blue first.
    static std::string PictureDifference(const PngImage& image) {
        if (Surface.width != static_cast<int>(image.width) ||
            Surface.height != static_cast<int>(image.height)) {
            return "the surface has another size";
        }
        const uint64_t stride = SurfaceStride(&Surface);
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint8_t* bgr = Surface.pixels + y * stride + x * 3;
                const uint16_t* rgb = &image.samples[(size_t{y} * image.width + x) * 3];
                if (bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0]) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
                }
            }
        }
        return "";
    }
};

TEST_F(LoaderPages, TheFilesPagesGoBackBehindTheDecoderAndTheRowsAreBackedAhead) {
    const PngImage image = NoiseImage(1024, 1536, false);
    const Bytes qgf = EncodeQgf(image);
    ASSERT_GT(qgf.size(), size_t{4} << 20);

    AllocationRecorder heap;
    ASSERT_EQ(Load(qgf), 1) << BoxTexts();
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
    EXPECT_EQ(heap.LiveBlocks(), 0u);
    // The recorder overwrote every page given back: any of them read again would have broken
    // a chunk's CRC, so none was given back before the decoder had read it.
    EXPECT_EQ(PictureDifference(image), "");

    ASSERT_FALSE(heap.requests().empty());
    ASSERT_EQ(heap.requests()[0].site, AllocationSite::FileImage);
    const uint8_t* const file = heap.requests()[0].block;
    const uint8_t* const fileEnd = file + qgf.size();

    // Whole pages of the file only, in order, each given back once.
    const std::vector<PageCall>& discarded = heap.discarded();
    ASSERT_GE(discarded.size(), 2u);
    size_t given = 0;
    const uint8_t* last = file;
    for (const PageCall& call : discarded) {
        SCOPED_TRACE("pages at file offset " + std::to_string(call.start - file));
        EXPECT_TRUE(IsPageMultiple(reinterpret_cast<uintptr_t>(call.start)));
        EXPECT_TRUE(IsPageMultiple(call.bytes));
        EXPECT_GT(call.bytes, 0u);
        EXPECT_TRUE(Inside(call, file, fileEnd));
        EXPECT_GE(call.start, last);
        last = call.start + call.bytes;
        given += call.bytes;
    }
    // Most of the file: what is kept at the end is what the decoder read since the last
    // release, less than a step of about a megabyte.
    EXPECT_GT(given, qgf.size() * 3 / 4) << given << " of " << qgf.size();

    // Backed ahead: the file's block before the read fills it, then the surface's rows, in
    // bands from the top; nothing outside the two.
    const std::vector<PageCall>& prefaulted = heap.prefaulted();
    ASSERT_GE(prefaulted.size(), 3u);
    EXPECT_TRUE(Inside(prefaulted[0], file, fileEnd));
    EXPECT_GT(prefaulted[0].bytes, qgf.size() - 2 * MemoryPageSize());
    const uint8_t* const pixels = Surface.pixels;
    const uint8_t* const pixelsEnd = pixels + Surface.header.biSizeImage;
    size_t backed = 0;
    last = pixels;
    for (size_t i = 1; i < prefaulted.size(); ++i) {
        const PageCall& call = prefaulted[i];
        SCOPED_TRACE("band " + std::to_string(i));
        EXPECT_TRUE(IsPageMultiple(reinterpret_cast<uintptr_t>(call.start)));
        EXPECT_TRUE(IsPageMultiple(call.bytes));
        EXPECT_TRUE(Inside(call, pixels, pixelsEnd));
        EXPECT_GE(call.start, last);
        last = call.start + call.bytes;
        backed += call.bytes;
    }
    EXPECT_GT(backed, size_t{Surface.header.biSizeImage} * 9 / 10);
}

struct PageCase {
    const char* name;
    uint32_t width;
    bool interlaced;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class LoaderPagesRefused : public LoaderPages, public ::testing::WithParamInterface<PageCase> {};

// The same file loaded with the platform's own page calls, with the recorder's (which
// overwrite what they are given back), and with every page call refused: the same surface,
// byte for byte, no box, nothing held.
TEST_P(LoaderPagesRefused, TheSamePictureWhetherThePagesGoBackOrNot) {
    const PngImage image = NoiseImage(GetParam().width, 512, GetParam().interlaced);
    const Bytes qgf = EncodeQgf(image);
    ASSERT_GT(qgf.size(), size_t{3} << 19);

    ASSERT_EQ(Load(qgf), 1) << BoxTexts();
    ASSERT_EQ(PictureDifference(image), "");
    const Bytes plain(Surface.pixels, Surface.pixels + Surface.header.biSizeImage);

    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "page calls refused" : "page calls recorded");
        AllocationRecorder heap;
        if (refused) {
            heap.RefusePageCalls();
        }
        EXPECT_EQ(Load(qgf), 1);
        EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
        EXPECT_EQ(heap.LiveBlocks(), 0u);
        EXPECT_EQ(Bytes(Surface.pixels, Surface.pixels + Surface.header.biSizeImage), plain);
        EXPECT_EQ(heap.discarded().empty(), refused);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoaderPagesRefused,
                         ::testing::Values(PageCase{"direct", 1024, false},
                                           PageCase{"buffered", 1023, false},
                                           PageCase{"interlaced", 1024, true}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
