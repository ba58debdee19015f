// Paths of up to 1039 bytes through the viewer's own buffers, as the user reaches them: the
// drop into OpenPath, the status line, the boxes, and the save names. Each ends on a whole
// character where its buffer ends; the sanitizer build watches that nothing goes past one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "queue/open_path.h"
#include "save/save_commands.h"
#include "tests/support/test_system.h"
#include "tests/support/viewer_fixture.h"

namespace {

const std::string kA = kSystemKana;  // "あ" in the system's code page: two or three bytes

std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

class LongPathViewerTest : public ViewerTest {};

// A title of `before`, the path and `after` that did not fit `limit` bytes: the beginning of
// the folder, the mark, and the end of the folder with the whole file name, every character
// whole, and no more room left than a character.
void ExpectCutInTheFolder(const std::string& title, const std::string& before,
                          const std::string& path, const std::string& after, size_t limit) {
    ASSERT_GT((before + path + after).size(), limit);
    EXPECT_LE(title.size(), limit);
    EXPECT_GE(title.size(), limit - 2);
    EXPECT_EQ(title.rfind(before + path.substr(0, 8), 0), 0u) << title;
    const std::string end = path.substr(path.rfind('/')) + after;
    ASSERT_GE(title.size(), end.size());
    EXPECT_EQ(title.substr(title.size() - end.size()), end) << title;
    EXPECT_NE(title.find("..."), std::string::npos) << title;
    EXPECT_TRUE(IsWholeInSystemCodePage(title)) << title;
}

// The same title when the path fits it whole, as it may where the system's paths are short.
void ExpectTitleOfPath(const std::string& title, const std::string& before, const std::string& path,
                       const std::string& after, size_t limit) {
    if ((before + path + after).size() <= limit) {
        EXPECT_EQ(title, before + path + after);
    } else {
        ExpectCutInTheFolder(title, before, path, after, limit);
    }
}

TEST_F(LongPathViewerTest, ADropOfTheLongestPathFailsWithCutTexts) {
    // 1039 bytes: all that OpenPath holds
    const std::string path = "/" + Repeat(kA, static_cast<int>(1038 / kA.size()));
    ASSERT_EQ(path.size(), 1039u);
    Drop({path});
    EXPECT_EQ(std::string(OpenPath), path);
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    EXPECT_EQ(Recorder.boxes[0].text,
              "File Not Found : at " + CutInSystemCodePage("open read file [" + path + "]", 1023));
    // The file name alone is longer than the title: its beginning and its end stay, the
    // beginning taking the larger half of the 246 bytes beside "Error|" and the mark.
    const int head = static_cast<int>(123 / kA.size());
    const int tail = static_cast<int>((246 - head * kA.size()) / kA.size());
    EXPECT_EQ(Title(), "Error|" + Repeat(kA, head) + "..." + Repeat(kA, tail));
}

TEST_F(LongPathViewerTest, ALongShownPathGivesACutTitleAndSavesBesideIt) {
    // Directories of 33 kana each and a file name of up to 66 (within the 255 bytes of a
    // name): a path that exists, of about a thousand bytes, or as long as the system's
    // file calls take one.
    const size_t longest = std::min<size_t>(kLongestSystemPath, 1030);
    const std::string component = Repeat(kA, 33);
    std::string directory = dir.path();
    while (directory.size() + 2 * (1 + component.size()) + 4 <= longest) {
        directory += "/" + component;
        ASSERT_TRUE(MakeFolder(directory));
    }
    const size_t fit = (longest - directory.size() - 1 - 4) / kA.size();
    const std::string base = Repeat(kA, static_cast<int>(std::min<size_t>(fit, 66)));
    const std::string shown = directory + "/" + base + ".qgf";
    WriteBytes(shown, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3)));
    ASSERT_GT(("(1):[1/1]|" + shown).size(), 255u) << "the title would not be cut";

    Drop({shown});
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
    ExpectTitleOfPath(Title(), "(1):[1/1]|", shown, "", 255);

    // The first save proposes the shown file's own folder, whole, and saves there.
    Recorder.dialogAnswers = {{true, ""}};
    Command(kCommandSave);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    const std::string proposed = directory + "/" + base + ".BMP";
    EXPECT_EQ(Recorder.dialogs[0].proposed, proposed);
    EXPECT_TRUE(Recorder.boxes.empty());
    EXPECT_EQ(ReadBytes(proposed).size(), 54u + 12 * 3);
    ExpectTitleOfPath(Title(), "", shown, " is saved.", 1023);  // made in MessageText
}

// A save location so deep that the shown file's name no longer fits behind it: the save is
// refused with a box, instead of writing a name cut short (".B") or into a cut folder.
TEST_F(LongPathViewerTest, ASaveNameThatWouldNotFitIsRefusedAndNothingIsWritten) {
    const std::string shown = dir.File("quite-long.qgf");
    WriteBytes(shown, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3)));
    Drop({shown});
    const std::string folder = dir.path() + "/" + std::string(1028 - dir.path().size(), 'd') + "/";
    ASSERT_EQ(folder.size(), 1030u);
    // The user's choice, in a folder that is not there: "x.bmp" fits behind it, the shown
    // file's name does not.
    Recorder.dialogAnswers = {{true, folder + "x.bmp"}};
    Command(kCommandSave);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    const std::string title = Title();
    Recorder.boxes.clear();

    for (const uint32_t command : {kCommandQuickSave, kCommandSave}) {
        Command(command);
        ASSERT_EQ(Recorder.boxes.size(), 1u) << command;
        EXPECT_EQ(
            Recorder.boxes[0].text,
            "Error : " + CutInSystemCodePage("path too long [" + folder + "quite-long.BMP]", 1023));
        EXPECT_EQ(Recorder.dialogs.size(), 1u) << "no dialog proposes a cut name";
        EXPECT_EQ(std::string(SavePath), folder + "x.bmp");
        EXPECT_EQ(Title(), title);
        Recorder.boxes.clear();
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"quite-long.qgf"});
}

// A path chosen in a dialog that does not fit its buffer: the dialog hands it back cut, and
// the viewer refuses it with its box, as any path too long; nothing is chosen, loaded or
// written, and the buffer keeps what the dialog proposed.
struct TooLongChoice {
    const char* name;
    uint32_t command;
};

void PrintTo(const TooLongChoice& c, std::ostream* os) {
    *os << c.name;
}

class ChosenPathTooLong : public LongPathViewerTest,
                          public ::testing::WithParamInterface<TooLongChoice> {};

TEST_P(ChosenPathTooLong, IsRefusedWithItsBoxAndNothingIsChosen) {
    const std::string shown = dir.File("shown.qgf");
    WriteBytes(shown, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3)));
    Drop({shown});
    const std::string title = Title();
    Recorder.boxes.clear();
    const std::string chosen = "/" + Repeat(kA, static_cast<int>(1038 / kA.size())) + "x.name";
    Recorder.dialogAnswers = {{true, chosen}};
    Command(GetParam().command);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    const std::string proposed = Recorder.dialogs[0].proposed;
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    EXPECT_EQ(Recorder.boxes[0].text,
              "Error : " + CutInSystemCodePage(
                               "path too long [" + CutInSystemCodePage(chosen, 1039) + "]", 1023));
    const std::string buffer = GetParam().command == kCommandSave ? SavePath : OpenPath;
    EXPECT_EQ(buffer, proposed);
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(Queue.count, 0);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"shown.qgf"});
}

// One rule for a drop: a dropped path longer than OpenPath holds is refused with the same
// box, not cut (the cut could name another file) and loaded; the rest of the drop goes on,
// and OpenPath keeps the last path that it could take whole.
TEST_F(LongPathViewerTest, ADroppedPathTooLongIsRefusedWithItsBoxAndTheRestGoesOn) {
    const std::string shown = dir.File("shown.qgf");
    WriteBytes(shown, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3)));
    const std::string tooLong = "/" + Repeat(kA, static_cast<int>(1038 / kA.size())) + "x.qgf";
    ASSERT_GE(tooLong.size(), 1040u);
    Drop({shown, tooLong});
    ASSERT_EQ(Recorder.boxes.size(), 1u) << BoxTexts();
    EXPECT_EQ(Recorder.boxes[0].text,
              "Error : " + CutInSystemCodePage(
                               "path too long [" + CutInSystemCodePage(tooLong, 1039) + "]", 1023));
    EXPECT_EQ(std::string(OpenPath), shown);
    EXPECT_EQ(Title(), "(1):[1/1]|" + shown);
    EXPECT_EQ(Queue.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ChosenPathTooLong,
                         ::testing::Values(TooLongChoice{"open", kCommandLoadFile},
                                           TooLongChoice{"save", kCommandSave}),
                         [](const ::testing::TestParamInfo<TooLongChoice>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
