#include "files/load_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>

#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using LoadTest = LoaderTest;

// A small RGB image whose rows are padded (5 wide: 15 bytes decoded, 16 in the surface).
Bytes SmallQgf() {
    return EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 4));
}

struct FailureCase {
    const char* name;
    std::function<Bytes()> file;  // none: the file does not exist
    std::string expected;         // the boxes' texts, '|' between them; {path} stands for the path
    bool newSurface;              // whether the failure came after the new surface was made
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

std::string WithPath(std::string text, const std::string& path) {
    for (size_t at = text.find("{path}"); at != std::string::npos; at = text.find("{path}", at)) {
        text.replace(at, 6, path);
        at += path.size();
    }
    return text;
}

class LoadFailure : public LoadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailure, ShowsItsBoxesReturns0AndReleasesEverything) {
    const FailureCase& c = GetParam();
    // A previous image, whose path and frame numbers must survive any failure.
    const std::string previous = dir.File("previous.qgf");
    WriteBytes(previous, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 7, 3)));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, previous.c_str(), 1), 1);

    const std::string path = dir.File("case.qgf");
    if (c.file) {
        WriteBytes(path, c.file());
    }
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    ASSERT_FALSE(Recorder.boxes.empty());
    EXPECT_EQ(BoxTexts(), WithPath(c.expected, path));
    for (const RecordedBox& box : Recorder.boxes) {
        EXPECT_EQ(box.caption, "Ambre Quill View");
        EXPECT_EQ(box.style, 0x10u);
        EXPECT_EQ(box.owner, TestWindow());
    }
    EXPECT_STREQ(Surface.path, previous.c_str());
    EXPECT_EQ(Surface.frameCount, 1);
    if (c.newSurface) {
        EXPECT_EQ(Surface.width, 5);  // the new image's size, rows written or not
    } else {
        EXPECT_EQ(Surface.width, 7);
        EXPECT_EQ(Surface.bitsPerPixel, 24);
    }
}

Bytes CutInsideImageData() {
    Bytes qgf = SmallQgf();
    qgf.resize(FindChunk(qgf, "IDAT") + 8 + 10);
    return qgf;
}

Bytes WithoutIend() {
    Bytes qgf = SmallQgf();
    qgf.resize(FindChunk(qgf, "IEND"));
    return qgf;
}

Bytes IhdrCrcBroken() {
    Bytes qgf = SmallQgf();
    qgf[29] ^= 0xFF;
    return qgf;
}

// The last byte of the IDAT chunk's CRC-32 flipped: the data is whole, the chunk is not.
Bytes IdatCrcFlipped() {
    Bytes qgf = SmallQgf();
    const size_t idat = FindChunk(qgf, "IDAT");
    const size_t length = (qgf[idat + 2] << 8) | qgf[idat + 3];
    qgf[idat + 8 + length + 3] ^= 0x01;
    return qgf;
}

// The last byte of the image data, the end of its Adler-32 checksum, flipped, and the
// chunk's CRC-32 made to match: a file damaged before its chunks were written. The
// checksum over the inflated data finds it once the picture is decoded.
Bytes IdatChecksumFlipped() {
    Bytes qgf = SmallQgf();
    const size_t idat = FindChunk(qgf, "IDAT");
    const size_t length = (qgf[idat + 2] << 8) | qgf[idat + 3];
    qgf[idat + 8 + length - 1] ^= 0x01;
    RepairChunkCrcs(qgf);
    return qgf;
}

// `gammas` gamma chunks whose bytes do not match their CRC, then a background chunk of the
// wrong length (its CRC right), before the image data: each a warning of the decoder.
Bytes WithBadGammaAndBackground(Bytes qgf, int gammas) {
    const size_t idat = FindChunk(qgf, "IDAT");
    Bytes chunks;
    for (int i = 0; i < gammas; ++i) {
        const Bytes badGamma = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F, 1, 2, 3, 4};
        chunks.insert(chunks.end(), badGamma.begin(), badGamma.end());
    }
    Bytes background = {0, 0, 0, 1, 'b', 'K', 'G', 'D', 7, 0, 0, 0, 0};
    const uint32_t crc = ChunkCrc(&background[4], 5);
    for (int i = 0; i < 4; ++i) {
        background[9 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    chunks.insert(chunks.end(), background.begin(), background.end());
    qgf.insert(qgf.begin() + static_cast<std::ptrdiff_t>(idat), chunks.begin(), chunks.end());
    return qgf;
}

// Two faults at once: libpng names each, then gives up.
Bytes IhdrWithTwoFaults() {
    Bytes qgf = SmallQgf();
    SetImageSize(qgf, 0, 2000000);
    return qgf;
}

// A QGF file whose first seven bytes are `magic` instead.
Bytes WithMagic(const char* magic) {
    Bytes qgf = SmallQgf();
    std::memcpy(qgf.data(), magic, 7);
    return qgf;
}

const char kHeaderError[] = "Error : header id error";

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadFailure,
    ::testing::Values(
        FailureCase{"missing", nullptr, "File Not Found : at open read file [{path}]", false},
        FailureCase{"empty", [] { return Bytes{}; }, kHeaderError, false},
        FailureCase{"short", [] { return Bytes{'Q', 'u', 'e', 'l', 't', 'G'}; }, kHeaderError,
                    false},
        FailureCase{"wrongMagic", [] { return Bytes(64, 'x'); }, kHeaderError, false},
        FailureCase{"magicInOtherCase", [] { return WithMagic("QUELTGF"); }, kHeaderError, false},
        // Every one of the seven letters counts, the last one too.
        FailureCase{"lastLetterInOtherCase", [] { return WithMagic("QueltGf"); }, kHeaderError,
                    false},
        FailureCase{"pngUnderAnyName",
                    [] { return EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 4)); },
                    kHeaderError, false},
        FailureCase{"cutInsideImageData", CutInsideImageData,
                    "{path}: libpng warning: Read Error\n", true},
        FailureCase{"lacksOnlyIend", WithoutIend, "{path}: libpng warning: Read Error\n", true},
        FailureCase{"ihdrCrcError", IhdrCrcBroken, "{path}: libpng warning: IHDR: CRC error\n",
                    false},
        FailureCase{"idatCrcError", IdatCrcFlipped, "{path}: libpng warning: IDAT: CRC error\n",
                    true},
        FailureCase{"imageDataChecksumError", IdatChecksumFlipped,
                    "{path}: libpng warning: IDAT: incorrect data check\n", true},
        // A box for each fault the decoder names, in its order, then one for its error.
        FailureCase{"ihdrWithTwoFaults", IhdrWithTwoFaults,
                    "{path}: libpng warning: Image width is zero in IHDR\n"
                    "|{path}: libpng warning: Image height exceeds user limit in IHDR\n"
                    "|{path}: libpng warning: Invalid IHDR data\n",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// A chunk whose bytes do not match its CRC, and a background of the wrong length: the
// decoder warns about both and skips them, and the picture still loads. Each warning comes
// in a box of its own at once, in the decoder's order: both before the picture's bitmap is
// made, since both chunks come before the image data.
TEST_F(LoadTest, EachWarningComesInABoxOfItsOwnAtOnce) {
    const std::string path = dir.File("warned.qgf");
    WriteBytes(path, WithBadGammaAndBackground(SmallQgf(), 1));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 1);
    EXPECT_EQ(BoxTexts(), path + ": libpng warning: gAMA: CRC error\n|" + path +
                              ": libpng warning: bKGD: invalid\n");
    const auto first = std::find(Recorder.calls.begin(), Recorder.calls.end(), "ShowMessageBox");
    const auto bitmap = std::find(Recorder.calls.begin(), Recorder.calls.end(), "CreateDibSection");
    ASSERT_NE(bitmap, Recorder.calls.end());
    EXPECT_LT(first, bitmap) << "the first box came after the bitmap was made";
    EXPECT_EQ(Surface.width, 5);
}

// The warnings of a file whose bitmap cannot be made are shown all the same, before the
// bitmap's own box.
TEST_F(LoadTest, WarningsAreNotLostWhenTheBitmapCannotBeMade) {
    const std::string path = dir.File("warned.qgf");
    WriteBytes(path, WithBadGammaAndBackground(SmallQgf(), 1));
    Recorder.failNext = FailStep::Bitmap;
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    EXPECT_EQ(BoxTexts(), path + ": libpng warning: gAMA: CRC error\n|" + path +
                              ": libpng warning: bKGD: invalid\n|" +
                              "内部エラーです（CreateDIBSection in ZBmake）");
}

// A file of thousands of flawed chunks: the first ten warnings each in a box of their own,
// in the decoder's order, then one box that says that the file's further warnings are not
// shown, and none after it; the error that ends the load still has its box, whole, however
// long the path.
TEST_F(LoadTest, ThousandsOfWarningsShowTenAndSaySoAndTheErrorStillHasItsBox) {
    Bytes qgf = WithBadGammaAndBackground(SmallQgf(), 3000);
    qgf.resize(qgf.size() - 20);  // the stream ends inside its image data
    const std::string path = dir.File(std::string(200, 'n') + ".qgf");
    WriteBytes(path, qgf);
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    ASSERT_EQ(Recorder.boxes.size(), 12u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Recorder.boxes[i].text, path + ": libpng warning: gAMA: CRC error\n") << i;
    }
    EXPECT_EQ(Recorder.boxes[10].text,
              path + ": libpng warning: further warnings of this file are not shown\n");
    EXPECT_EQ(Recorder.boxes[11].text, path + ": libpng warning: Read Error\n");
}

TEST_F(LoadTest, AnyNineBytesAfterTheMagicLoadLikeThePng) {
    const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3);
    const std::string zeros = dir.File("zeros.qgf");
    const std::string ones = dir.File("ones.qgf");
    WriteBytes(zeros, PngToQgf(EncodePng(image), 0x00));
    WriteBytes(ones, PngToQgf(EncodePng(image), 0xFF));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, zeros.c_str(), 1), 1);
    const Bytes first(Surface.pixels, Surface.pixels + Surface.header.biSizeImage);
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, ones.c_str(), 1), 1);
    const Bytes second(Surface.pixels, Surface.pixels + Surface.header.biSizeImage);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(Recorder.boxes.empty());
}

// Widths 4 to 7: rows of 12 to 21 bytes, with 0 to 3 bytes of padding in the surface, all
// decoded straight into it. The padding keeps the new surface's zeros.
TEST_F(LoadTest, RowsWithAndWithoutPaddingGiveTheSamePicture) {
    for (uint32_t width : {4u, 5u, 6u, 7u}) {
        for (bool interlaced : {false, true}) {
            PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, width, 6, interlaced);
            const std::string path = dir.File("rows.qgf");
            WriteBytes(path, EncodeQgf(image));
            ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 9), 1);
            EXPECT_EQ(Surface.bitsPerPixel, 24);
            EXPECT_EQ(Surface.orientation, -1);
            EXPECT_EQ(Surface.width, static_cast<int>(width));
            EXPECT_EQ(Surface.height, 6);
            EXPECT_STREQ(Surface.path, path.c_str());
            EXPECT_EQ(Surface.frameCount, 1);
            EXPECT_EQ(Surface.frameIndex, 1);
            const uint64_t stride = SurfaceStride(&Surface);
            for (uint32_t y = 0; y < 6; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t* bgr = Surface.pixels + y * stride + x * 3;
                    const uint16_t* rgb = &image.samples[(y * width + x) * 3];
                    ASSERT_EQ(bgr[0], rgb[2]) << width << " " << x << "," << y;
                    ASSERT_EQ(bgr[1], rgb[1]);
                    ASSERT_EQ(bgr[2], rgb[0]);
                }
                for (uint64_t pad = width * 3; pad < stride; ++pad) {
                    ASSERT_EQ(Surface.pixels[y * stride + pad], 0) << width << " " << pad;
                }
            }
        }
    }
    EXPECT_TRUE(Recorder.boxes.empty());
}

TEST_F(LoadTest, AHugeClaimedSizeEndsInOneBoxAtOnce) {
    // 40 bytes: the header and an IHDR that claims 100000 x 100000, with a valid CRC, cut
    // inside the next chunk, so the decoder runs out while reading the header chunks.
    const Bytes small = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 1, 1));
    Bytes qgf = small;
    SetImageSize(qgf, 100000, 100000);
    qgf.resize(40);
    const std::string path = dir.File("huge.qgf");
    WriteBytes(path, qgf);
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    EXPECT_EQ(BoxTexts(), path + ": libpng warning: Read Error\n");

    // The same claim with the image data there: the bitmap creation refuses the size.
    qgf = small;
    SetImageSize(qgf, 100000, 100000);
    WriteBytes(path, qgf);
    Recorder.boxes.clear();
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    EXPECT_EQ(BoxTexts(), "内部エラーです（CreateDIBSection in ZBmake）");
    EXPECT_EQ(Surface.bitsPerPixel, 0);
}

}  // namespace
