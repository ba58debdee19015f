// qgf's commands, run as a user runs it: bmp writes the viewer's own bytes, make and png
// go back and forth between PNG and QGF byte for byte and refuse what they cannot take, and
// info says what each file holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

// Images made in memory are written to dir as PNG or QGF, sent through one or two runs of qgf, and
// the results compared with an independent source: the viewer's bitmap, the original bytes, or
// Pillow. Where one command reads what another wrote, make has to run before png or bmp. The
// refusal tests damage single bytes of a good file and check the message, the exit code and that
// no output appeared.
class QgfConversions : public QgfFixture {};

// The name also serves as the file's stem, so it has to be unique in the table and fit for a path.
struct KindCase {
    const char* name;
    PngImage image;
};

std::vector<KindCase> Kinds() {
    PngImage withBackground = PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 9, 4);
    // The members are index, red, green, blue and gray, so this background is red 10, green 200,
    // blue 30, onto which the transparent pixels are composed.
    withBackground.background = png_color_16{0, 10, 200, 30, 0};
    // The sizes are chosen for their row ends. Five RGB pixels take 15 bytes and need one byte of
    // padding in a bitmap, while four take 12 and need none; nine 4-bit pixels end in the middle
    // of a byte, as do eleven 1-bit ones.
    return {
        {"rgbOddWidth", PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)},
        {"rgbDirect", PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)},
        {"rgbInterlaced", PatternImage(PNG_COLOR_TYPE_RGB, 8, 33, 17, true)},
        {"palette4", PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 9, 7)},
        {"palette8Interlaced", PatternImage(PNG_COLOR_TYPE_PALETTE, 8, 12, 10, true)},
        {"gray1", PatternImage(PNG_COLOR_TYPE_GRAY, 1, 11, 3)},
        {"gray16", PatternImage(PNG_COLOR_TYPE_GRAY, 16, 6, 5)},
        {"rgbaOnBackground", withBackground},
    };
}

TEST_F(QgfConversions, BmpWritesTheViewersOwnBytes) {
    std::vector<std::string> arguments = {"bmp"};
    for (const KindCase& c : Kinds()) {
        const std::string path = dir.File(std::string(c.name) + ".QGF");
        WriteBytes(path, EncodeQgf(c.image));
        arguments.push_back(path);
    }
    // All kinds go through a single run, so a state left over from one picture would show in a
    // later one.
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const KindCase& c : Kinds()) {
        EXPECT_EQ(ReadBytes(dir.File(std::string(c.name) + ".BMP")),
                  ViewerBmp(dir.File(std::string(c.name) + ".QGF")))
            << c.name;
    }
}

TEST_F(QgfConversions, MakeThenPngGivesBackTheOriginalPngByteForByte) {
    // Separate directories keep the restored PNG, which has the same name, from replacing the
    // original it is compared with.
    ASSERT_EQ(mkdir(dir.File("qgf").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("png").c_str(), 0755), 0);
    std::vector<std::string> make = {"make", "-o", dir.File("qgf")};
    std::vector<std::string> png = {"png", "-o", dir.File("png")};
    for (const KindCase& c : Kinds()) {
        WriteBytes(dir.File(std::string(c.name) + ".png"), EncodePng(c.image));
        make.push_back(dir.File(std::string(c.name) + ".png"));
        // These paths do not exist yet; the make run below creates them.
        png.push_back(dir.File("qgf/" + std::string(c.name) + ".QGF"));
    }
    EXPECT_EQ(RunQgf(make).exitCode, 0);
    const QgfRun restored = RunQgf(png);
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    for (const KindCase& c : Kinds()) {
        const Bytes original = ReadBytes(dir.File(std::string(c.name) + ".png"));
        const Bytes qgf = ReadBytes(dir.File("qgf/" + std::string(c.name) + ".QGF"));
        // The file in between is checked too, since two opposite mistakes in make and png would
        // cancel out in the round trip.
        EXPECT_EQ(qgf, PngToQgf(original)) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("png/" + std::string(c.name) + ".png")), original) << c.name;
    }
}

TEST_F(QgfConversions, MakeThenBmpShowsThePixelsThatPillowReadsInThePng) {
    std::vector<std::string> make = {"make"};
    std::vector<std::string> bmp = {"bmp"};
    // The script gets its files in pairs, each bitmap followed by its PNG.
    std::string command = "/usr/bin/python3 " AQ_TEST_SOURCE_DIR "/support/same_pixels.py";
    for (const KindCase& c : Kinds()) {
        if (std::strcmp(c.name, "rgbaOnBackground") == 0 || std::strcmp(c.name, "gray16") == 0) {
            continue;  // Pillow neither composes onto bKGD nor cuts 16 bits the same way
        }
        const std::string png = dir.File(std::string(c.name) + ".png");
        WriteBytes(png, EncodePng(c.image));
        make.push_back(png);
        // Without -o, make writes the QGF beside its PNG, and bmp the bitmap beside that.
        bmp.push_back(dir.File(std::string(c.name) + ".QGF"));
        // The command goes through a shell, so the paths are quoted; a single quote within a path
        // would break it.
        command += " '" + dir.File(std::string(c.name) + ".BMP") + "' '" + png + "'";
    }
    EXPECT_EQ(RunQgf(make).exitCode, 0);
    const QgfRun run = RunQgf(bmp);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

struct RefusalCase {
    const char* name;
    Bytes content;
};

// A PNG has its signature in bytes 0 to 7, the first chunk's length in 8 to 11 with the low byte
// last, its type in 12 to 15 and its data from 16. So byte 11 turns the length 13 into 14, byte 12
// starts the type, and a cut at 20 leaves only the width of the IHDR data.
TEST_F(QgfConversions, MakeRefusesAnythingButAPngThatBeginsWithA13ByteIhdr) {
    const Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3));
    Bytes longHeader = png;
    longHeader[11] = 14;
    Bytes otherChunk = png;
    std::memcpy(&otherChunk[12], "tEXt", 4);
    Bytes badSignature = png;
    badSignature[1] = 'p';
    const RefusalCase cases[] = {
        {"empty", {}},
        {"text", FromText("just some words, long enough to fill a header")},
        {"signatureOnly", Bytes(png.begin(), png.begin() + 8)},
        {"headerWithoutIhdrData", Bytes(png.begin(), png.begin() + 20)},
        {"ihdrOf14Bytes", longHeader},
        {"firstChunkNotIhdr", otherChunk},
        {"badSignature", badSignature},
        {"alreadyQgf", PngToQgf(png)},
    };
    for (const RefusalCase& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".png");
        WriteBytes(path, c.content);
        // A run for each case, so that every exit code belongs to one file.
        const QgfRun run = RunQgf({"make", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{path + ": Error : not a PNG file whose "
                                                                  "first chunk is a 13-byte IHDR"})
            << c.name;
        EXPECT_FALSE(Exists(dir.File(std::string(c.name) + ".QGF"))) << c.name;
    }
}

TEST_F(QgfConversions, PngRefusesAFileWithoutTheMagicAndNeverDecodes) {
    const Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3));
    Bytes lowerCase = PngToQgf(png);
    // The magic is compared with regard to case, so one small letter is enough for a refusal.
    lowerCase[0] = 'q';
    const RefusalCase cases[] = {
        {"empty", {}},
        {"png", png},
        {"lowerCaseMagic", lowerCase},
        {"magicOnly", FromText("QueltGF")},
    };
    for (const RefusalCase& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".QGF");
        WriteBytes(path, c.content);
        const QgfRun run = RunQgf({"png", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{path + ": Error : "
                                                                  "header id error"})
            << c.name;
        EXPECT_FALSE(Exists(dir.File(std::string(c.name) + ".png"))) << c.name;
    }
    // Image data that no decoder accepts still goes through both ways unchanged.
    Bytes broken = png;
    // FindChunk gives the start of the chunk, where its length stands; 8 bytes for length and type
    // lead to the data.
    const size_t data = FindChunk(broken, "IDAT") + 8;
    // This destroys the start of the compressed stream and leaves the chunk's CRC as it was, so a
    // command that decoded or checked the data would fail.
    std::memset(&broken[data], 0xEE, 6);
    WriteBytes(dir.File("broken.png"), broken);
    EXPECT_EQ(RunQgf({"make", dir.File("broken.png")}).exitCode, 0);
    // Without this the last comparison could find the original instead of the file that png wrote.
    std::remove(dir.File("broken.png").c_str());
    EXPECT_EQ(RunQgf({"png", dir.File("broken.QGF")}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("broken.png")), broken);
}

// The fields behind the path are width, height, bit depth, colour type, interlacing and outcome,
// separated by tabs. A file cut short still shows its header's values, while one whose header is
// not accepted shows dashes.
TEST_F(QgfConversions, InfoPrintsOneLineAFileWithTheHeaderAndTheOutcome) {
    const struct {
        const char* name;
        Bytes content;
        std::string fields;  // behind the path
    } cases[] = {
        {"rgb.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 21, 4)),
         "21\t4\t8\tRGB\tnone\tok"},
        {"palette.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 9, 7, true)),
         "9\t7\t4\tpalette\tAdam7\tok"},
        {"grey.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_GRAY, 16, 3, 2)),
         "3\t2\t16\tgrey\tnone\tok"},
        {"rgba.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 2)),
         "2\t2\t8\tRGB+alpha\tnone\tok"},
        {"cut.QGF", CutShortQgf(), "20\t20\t8\tRGB\tnone\t"},
        {"plain.png", EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)),
         "-\t-\t-\t-\t-\tError : header id error"},
    };
    std::vector<std::string> arguments = {"info"};
    for (const auto& c : cases) {
        WriteBytes(dir.File(c.name), c.content);
        arguments.push_back(dir.File(c.name));
    }
    arguments.push_back(dir.File("missing.QGF"));
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> expected;
    // The order of the table matters: the entry at index 4 is the cut file, whose fields end in a
    // tab and get their message below.
    for (const auto& c : cases) {
        expected.push_back(dir.File(c.name) + "\t" + c.fields);
    }
    // The error field names the file once: the line begins with it.
    expected[4] += "libpng warning: Read Error";
    expected.push_back(dir.File("missing.QGF") +
                       "\t-\t-\t-\t-\t-\tFile Not Found : at open read "
                       "file [" +
                       dir.File("missing.QGF") + "]");
    // Every line ends with the same further fields, also for files that failed.
    for (std::string& line : expected) {
        line += kNoChunkFacts;
    }
    EXPECT_EQ(Lines(run.out), expected);
    // The three are the cut file, the PNG and the missing file.
    EXPECT_EQ(Lines(run.err).size(), 3u) << run.err;        // each failure on standard error too
    EXPECT_TRUE(dir.Entries().size() == std::size(cases));  // info writes no file
}

}  // namespace
