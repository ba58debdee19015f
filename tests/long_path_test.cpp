// Paths of 1039 characters, the longest a queue entry holds, through every text of the
// loader and the writer: each text is cut at a character boundary where its buffer ends,
// and nothing is written past a buffer (the sanitizer build watches MessageText and the
// box's own buffer).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "errors/error_box.h"
#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "port/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_cut.h"

namespace {

constexpr size_t kLongest = 1039;
const std::string kA = "\xE3\x81\x82";  // "あ" in UTF-8: three bytes

class LongPathTest : public LoaderTest {
  protected:
    // A path of exactly `total` bytes under the test's directory, through directories
    // (made when `make` is set) to a name of "あ" characters and `suffix`. Counted from the
    // end the characters fall the same way, whatever the test's directory is called.
    std::string LongPath(size_t total, const std::string& suffix, bool make) {
        std::string name;
        while (name.size() < 120) {
            name += kA;
        }
        name += suffix;
        std::string path = dir.path();
        while (path.size() + 1 + name.size() < total) {
            const size_t room = total - path.size() - 1 - name.size();
            if (room == 1) {
                name = "d" + name;
                break;
            }
            const size_t length = room - 1 > 240 ? 240 : room - 1;  // and the next slash
            std::string component(length % 3, 'd');
            while (component.size() < length) {
                component += kA;
            }
            path += "/" + component;
            if (make) {
                EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
            }
        }
        path += "/" + name;
        EXPECT_EQ(path.size(), total);
        return path;
    }

    // The formatted text is longer than MessageText, and its end there is inside "あ".
    static void ExpectCutInsideACharacter(const std::string& text) {
        ASSERT_GT(text.size(), 1023u);
        EXPECT_EQ(static_cast<unsigned char>(text[1023]) & 0xC0, 0x80)
            << "the test's path is not where it should be";
    }
};

TEST_F(LongPathTest, MissingFileBoxIsCutAtACharacterBoundary) {
    const std::string path = LongPath(kLongest, ".qgf", false);
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    ExpectCutInsideACharacter("open read file [" + path + "]");
    const std::string detail = CutUtf8("open read file [" + path + "]", 1023);
    EXPECT_EQ(std::string(MessageText), detail);
    EXPECT_EQ(BoxTexts(), "File Not Found : at " + detail);
}

TEST_F(LongPathTest, LoadsAndKeepsTheWholePath) {
    const std::string path = LongPath(kLongest, ".qgf", true);
    WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)));
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 1);
    EXPECT_EQ(std::string(Surface.path), path);
    EXPECT_EQ(Surface.frameCount, 1);  // the field right behind the path is whole
    EXPECT_TRUE(Recorder.boxes.empty());
}

TEST_F(LongPathTest, DecoderBoxIsCutAtACharacterBoundary) {
    const std::string path = LongPath(kLongest, "x.qgf", true);
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3));
    qgf.resize(qgf.size() - 4);
    WriteBytes(path, qgf);
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    ExpectCutInsideACharacter(path + ": libpng warning: Read Error\n");
    EXPECT_EQ(BoxTexts(), CutUtf8(path + ": libpng warning: Read Error\n", 1023));
}

TEST_F(LongPathTest, WriterBoxesAreCutAtACharacterBoundary) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 4, 4, 24, 1), 1);
    // A directory that is not there: the open fails.
    const std::string missing = LongPath(kLongest, ".bmp", false);
    EXPECT_EQ(SaveBmp(TestWindow(), missing.c_str(), &Surface), 0);
    ExpectCutInsideACharacter("open write file [" + missing + "]");
    EXPECT_EQ(BoxTexts(),
              "File Not Found : at " + CutUtf8("open write file [" + missing + "]", 1023));

    // A file size limit below the file's size: the write fails.
    const std::string full = LongPath(kLongest, "x.bmp", true);
    ExpectCutInsideACharacter("write file [" + full + "]");
    const ChildOutcome outcome = InChild([&]() -> std::string {
        IgnoreFileSizeSignal();
        const rlimit limit = {60, 60};
        setrlimit(RLIMIT_FSIZE, &limit);
        Recorder.boxes.clear();
        const int result = SaveBmp(TestWindow(), full.c_str(), &Surface);
        const std::string expected =
            "File Write Error : at " + CutUtf8("write file [" + full + "]", 1023);
        return result == 0 && BoxTexts() == expected ? "" : "boxes \"" + BoxTexts() + "\"";
    });
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();

    // And a save that works, with its temporary file beside the long name.
    const std::string saved = full.substr(0, full.size() - 4) + "-saved.bmp";
    Recorder.boxes.clear();
    EXPECT_EQ(SaveBmp(TestWindow(), saved.c_str(), &Surface), 1);
    EXPECT_EQ(ReadBytes(saved).size(), 54u + 48);
}

// Shift-JIS paths, whose trail bytes include the backslash, are cut on whole characters.
TEST_F(LongPathTest, ShiftJisPathIsCutOnWholeCharacters) {
    Recorder.codePage = kCodePageShiftJis;
    std::string path = "/q";
    while (path.size() + 2 <= kLongest) {
        path += "\x95\x5C";  // "表"
    }
    path.resize(kLongest, 'q');
    EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0);
    // Byte 1022 of the text is the lead byte of a character that does not fit.
    const std::string detail = CutShiftJis("open read file [" + path + "]", 1023);
    EXPECT_EQ(detail.size(), 1022u);
    EXPECT_EQ(std::string(MessageText), detail);
    EXPECT_EQ(BoxTexts(), "File Not Found : at " + detail);
}

}  // namespace
