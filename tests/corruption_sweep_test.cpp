// A valid QGF file of each kind, cut at every length, and with each byte of its header,
// its IHDR and its first IDAT chunk flipped in turn, both as the bytes stand (the CRC
// catches the change) and with the chunk's CRC made to match (the change reaches the
// decoder). Each case ends either in a picture, or in the result 0 with the failure's box
// last; and each releases everything it took. Every warning of the decoder comes in a box
// of its own before that, a picture's too: a bad chunk that the decoder skips, say.
#include <gtest/gtest.h>

#include <string>

#include "files/load_graphic.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/temp_dir.h"

namespace {

class CorruptionSweep : public LoaderTest, public ::testing::WithParamInterface<NamedImage> {
  protected:
    // Loads the bytes into an empty surface and checks what every case must leave.
    void Check(const Bytes& bytes, const std::string& what) {
        SCOPED_TRACE(what);
        Recorder.boxes.clear();
        const int result = Load(bytes);
        EXPECT_EQ(heap.LiveBlocks(), 0u);
        // Every box but a failure's last one is a warning of the decoder, of which at most
        // ten are shown and one that says so.
        const size_t warnings = Recorder.boxes.size() - (result == 1 ? 0 : 1);
        EXPECT_LE(warnings, 11u) << BoxTexts();
        for (size_t i = 0; i < warnings && i < Recorder.boxes.size(); ++i) {
            EXPECT_EQ(Recorder.boxes[i].text.rfind(path + ": libpng warning: ", 0), 0u)
                << BoxTexts();
        }
        if (result == 1) {
            ++pictures;
            EXPECT_STREQ(Surface.path, path.c_str());
        } else {
            ++failures;
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(Recorder.boxes.empty());
            EXPECT_STREQ(Surface.path, "");
        }
        ZBfree(TestWindow(), &Surface);
        std::memset(&Surface, 0, sizeof Surface);
        EXPECT_EQ(Recorder.liveBitmaps, 0);
        EXPECT_EQ(Recorder.liveContexts, 0);
        EXPECT_EQ(Recorder.windowContextsHeld, 0);
    }

    AllocationRecorder heap;
    int pictures = 0;
    int failures = 0;
};

TEST_P(CorruptionSweep, EveryCutEndsInItsBoxes) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    Check(qgf, "the whole file");
    ASSERT_EQ(pictures, 1);
    // Any cut loses at least the end of IEND, which the loader reads.
    for (size_t length = 0; length < qgf.size(); ++length) {
        Check(Bytes(qgf.begin(), qgf.begin() + length), "cut at " + std::to_string(length));
    }
    EXPECT_EQ(failures, static_cast<int>(qgf.size()));
}

TEST_P(CorruptionSweep, EveryFlippedByteOfTheHeadChunksEndsInAPictureOrItsBoxes) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    const size_t idat = FindChunk(qgf, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t idatEnd = idat + 12 + ((qgf[idat + 2] << 8) | qgf[idat + 3]);
    for (size_t at = 0; at < idatEnd; ++at) {
        if (at >= 33 && at < idat) {
            continue;  // the chunks between IHDR and IDAT (PLTE, tRNS, bKGD) are not swept
        }
        for (bool repaired : {false, true}) {
            Bytes corrupt = qgf;
            corrupt[at] ^= 0xFF;
            if (repaired) {
                RepairChunkCrcs(corrupt);
            }
            Check(corrupt, "byte " + std::to_string(at) + (repaired ? " with its CRC" : ""));
        }
    }
    // The nine bytes after the magic are never examined: those flips still load.
    EXPECT_GE(pictures, 2 * 9);
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorruptionSweep, ::testing::ValuesIn(KindsToCorrupt()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
