// The loader with ISA-L, where the build's libpng has it: every file ends as it would with
// zlib alone (the same picture, the same boxes, word for word), a sound file is inflated by
// ISA-L once and never decoded twice, and a file on which ISA-L gives way is decoded again
// with zlib, read again where its first pages were already given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/load_graphic.h"
#include "inflate/inflater.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/hard_files.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/qgf_kinds.h"

namespace {

// What a load leaves for the user: the result, the boxes and the picture.
struct Shown {
    int result;
    std::string boxes;
    Bytes pixels;
    bool operator==(const Shown&) const = default;
};

class IsalLoader : public LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
#ifndef AQ_PNG_ISAL_BUILT
        GTEST_SKIP() << "this build's libpng inflates with zlib alone";
#endif
    }

    Shown LoadAndShow(const Bytes& bytes) {
        Recorder.boxes.clear();
        const int result = Load(bytes);
        Shown shown = {result, BoxTexts(), {}};
        if (result == 1) {
            shown.pixels.assign(Surface.pixels, Surface.pixels + Surface.header.biSizeImage);
        }
        ZBfree(TestWindow(), &Surface);
        std::memset(&Surface, 0, sizeof Surface);
        return shown;
    }

    Shown WithZlib(const Bytes& bytes) {
        const ScopedInflater zlib(Inflater::Zlib);
        return LoadAndShow(bytes);
    }

    // How many decodes a load took: one table of row pointers each.
    static size_t Decodes(const AllocationRecorder& heap) {
        size_t tables = 0;
        for (const AllocationRequest& request : heap.requests()) {
            tables += request.site == AllocationSite::RowTable;
        }
        return tables;
    }
};

// A picture of `width` x `height` that compresses about as a photo does.
PngImage PhotoLike(uint32_t width, uint32_t height) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colorType = PNG_COLOR_TYPE_RGB;
    uint32_t noise = 7;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t channel = 0; channel < 3; ++channel) {
                noise = noise * 1103515245 + 12345;
                image.samples.push_back(static_cast<uint16_t>(
                    (x / 8 + y / 5 + channel * 40 + ((noise >> 16) & 15)) & 255));
            }
        }
    }
    return image;
}

struct SoundFile {
    std::string name;
    Bytes bytes;
};

void PrintTo(const SoundFile& file, std::ostream* os) {
    *os << file.name;
}

std::vector<SoundFile> SoundFiles() {
    std::vector<SoundFile> files;
    for (const NamedImage& kind : EveryKind()) {
        files.push_back({kind.name, EncodeQgf(kind.image)});
    }
    // A thousand to one, all in one chunk: ISA-L takes the whole chunk long before it has
    // handed over the rows, and there is no chunk after it to read.
    PngImage black = PatternImage(PNG_COLOR_TYPE_RGB, 8, 2000, 300);
    std::fill(black.samples.begin(), black.samples.end(), 0);
    files.push_back({"black2000x300InOneChunk", EncodeQgf(black)});
    files.push_back({"photoLike600x400", EncodeQgf(PhotoLike(600, 400))});
    for (const HardFile& hard : HardFiles()) {
        if (hard.name == "image_data_in_7_byte_chunks" ||
            hard.name == "empty_IDAT_chunks_at_the_end") {
            files.push_back({hard.name, hard.bytes});
        }
    }
    return files;
}

class IsalLoaderSoundFiles : public IsalLoader, public ::testing::WithParamInterface<SoundFile> {};

TEST_P(IsalLoaderSoundFiles, AreInflatedByIsalOnceAndShowZlibsPicture) {
    const Bytes& bytes = GetParam().bytes;
    const IsalCounts before = ThreadIsalCounts();
    Shown isal;
    size_t decodes = 0;
    {
        AllocationRecorder heap;
        isal = LoadAndShow(bytes);
        decodes = Decodes(heap);
    }
    const IsalCounts after = ThreadIsalCounts();
    EXPECT_GT(after.streams, before.streams) << "ISA-L did not inflate it";
    EXPECT_EQ(after.givenUp, before.givenUp);
    EXPECT_EQ(decodes, 1u) << "decoded again with zlib";
    EXPECT_EQ(isal.result, 1) << isal.boxes;
    EXPECT_TRUE(isal == WithZlib(bytes)) << isal.boxes;
}

INSTANTIATE_TEST_SUITE_P(Table, IsalLoaderSoundFiles, ::testing::ValuesIn(SoundFiles()),
                         [](const auto& info) { return info.param.name; });

// The broken and the flawed files: whatever ISA-L made of them, the user sees zlib's
// verdict in zlib's words.
class IsalLoaderHardFiles : public IsalLoader, public ::testing::WithParamInterface<HardFile> {};

TEST_P(IsalLoaderHardFiles, EndAsWithZlibWordForWord) {
    const Bytes& bytes = GetParam().bytes;
    const Shown zlib = WithZlib(bytes);
    const Shown isal = LoadAndShow(bytes);
    EXPECT_EQ(isal.result, zlib.result);
    EXPECT_EQ(isal.boxes, zlib.boxes);
    EXPECT_TRUE(isal.pixels == zlib.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, IsalLoaderHardFiles, ::testing::ValuesIn(HardFiles()),
                         [](const auto& info) { return info.param.name; });

// Damage far into a large file: by then the loader has given the file's first pages back,
// and the second decode, with zlib, reads the file again.
TEST_F(IsalLoader, AFileDamagedPastItsFirstMegabytesIsReadAgainForZlib) {
    Bytes qgf = EncodeQgf(PhotoLike(1600, 1000));
    ASSERT_GT(qgf.size(), size_t{2} << 20);
    const size_t at = qgf.size() * 3 / 4;
    for (size_t i = at; i < at + 64; ++i) {
        qgf[i] ^= 0x5A;
    }
    RepairChunkCrcs(qgf);
    const Shown zlib = WithZlib(qgf);
    ASSERT_EQ(zlib.result, 0);
    ASSERT_NE(zlib.boxes, "");

    AllocationRecorder heap;  // gives the pages back in its own way: it overwrites them
    const Shown isal = LoadAndShow(qgf);
    EXPECT_FALSE(heap.discarded().empty());
    EXPECT_EQ(Decodes(heap), 2u);
    EXPECT_EQ(isal.boxes, zlib.boxes);
    EXPECT_EQ(isal.result, 0);
}

}  // namespace
