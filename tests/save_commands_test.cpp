#include "save/save_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/load_graphic.h"
#include "tests/support/viewer_fixture.h"

namespace {

class SaveCommandTest : public ViewerTest {
  protected:
    static bool IsBmp(const std::string& path) {
        const Bytes bytes = ReadBytes(path);
        return bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M';
    }
    // Needs at least one recorded dialog; back() on an empty vector is undefined.
    static const RecordedDialog& LastDialog() { return Recorder.dialogs.back(); }
};

TEST_F(SaveCommandTest, TheFirstProposalIsTheOpenedFilesDirectoryAndBaseName) {
    const std::string photo = Qgf("photo.QGF");
    // Answers are used in order: the first picks the photo for the load command, the second
    // accepts the save proposal as it stands.
    Recorder.dialogAnswers = {{true, photo}, {true, ""}};
    Command(kCommandLoadFile);
    EXPECT_EQ(Command(kCommandSave), 0);
    ASSERT_EQ(Recorder.dialogs.size(), 2u);
    const RecordedDialog& d = LastDialog();
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.proposed, dir.File("photo.BMP"));
    EXPECT_EQ(d.owner, TestWindow());
    EXPECT_EQ(d.filter, (std::vector<std::string>{"BMP file", "*.BMP", "すべてのファイル", "*.*"}));
    EXPECT_EQ(d.filterIndex, 0u);
    EXPECT_EQ(d.fileBuffer, SavePath);
    EXPECT_EQ(d.fileSize, 1040u);
    EXPECT_EQ(d.title, "ファイルにセーブ");
    EXPECT_EQ(d.flags, 0x806u);
    EXPECT_EQ(d.defaultExtension, "BMP");
    EXPECT_TRUE(IsBmp(dir.File("photo.BMP")));
    EXPECT_EQ(Title(), photo + " is saved.");
}

TEST_F(SaveCommandTest, WithoutAnOpenPathTheFirstProposalLiesInTheProgramsDirectory) {
    // Loading directly, not by command, leaves OpenPath empty, so the proposal has only the
    // program's directory to fall back on.
    ASSERT_EQ(LoadGraphic(TestWindow(), &Surface, Qgf("shown.qgf").c_str(), 1), 1);
    ASSERT_EQ(OpenPath[0], '\0');
    Recorder.dialogAnswers = {{false, ""}};
    Command(kCommandSave);
    EXPECT_EQ(LastDialog().proposed, "/opt/aqview/bin/shown.BMP");
}

TEST_F(SaveCommandTest, QuickSaveBeforeAnySaveShowsTheSameDialog) {
    const std::string shown = Qgf("q.qgf");
    Drop({shown});
    Recorder.dialogAnswers = {{false, ""}};
    EXPECT_EQ(Command(kCommandQuickSave), 0);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    EXPECT_TRUE(LastDialog().save);
    EXPECT_EQ(LastDialog().proposed, dir.File("q.BMP"));
    EXPECT_EQ(LastDialog().flags, 0x806u);
    EXPECT_EQ(Title(), "(1):[1/1]|" + shown);  // cancelled: the title stays
    EXPECT_TRUE(dir.Entries() == std::vector<std::string>{"q.qgf"});
}

TEST_F(SaveCommandTest, ACancelledDialogKeepsItsProposalForTheNextQuickSave) {
    const std::string shown = Qgf("c.qgf");
    Drop({shown});
    Recorder.dialogAnswers = {{false, ""}};
    Command(kCommandSave);
    // Cancelling writes no file but does not clear SavePath, which is why the quick save below
    // goes ahead without a second dialog.
    EXPECT_STREQ(SavePath, dir.File("c.BMP").c_str());
    EXPECT_FALSE(std::filesystem::exists(dir.File("c.BMP")));
    Command(kCommandQuickSave);
    EXPECT_EQ(Recorder.dialogs.size(), 1u);
    EXPECT_TRUE(IsBmp(dir.File("c.BMP")));
    EXPECT_EQ(Title(), shown + " is saved.");
}

// The folder comes from the confirmed out/x.bmp and the base name from the image now shown, so
// next.QGF is saved as out/next.BMP.
TEST_F(SaveCommandTest, QuickSaveUsesOnlyTheDirectoryOfTheConfirmedName) {
    ASSERT_TRUE(MakeFolder(dir.File("out")));
    Drop({Qgf("first.qgf")});
    Recorder.dialogAnswers = {{true, dir.File("out/x.bmp")}};
    Command(kCommandSave);
    EXPECT_TRUE(IsBmp(dir.File("out/x.bmp")));
    const std::string next = Qgf("next.QGF");
    Drop({next});
    Key(VirtualKey::E);
    EXPECT_TRUE(IsBmp(dir.File("out/next.BMP")));
    EXPECT_EQ(Title(), next + " is saved.");  // the shown file, not the written one
    EXPECT_EQ(Recorder.dialogs.size(), 1u);
}

TEST_F(SaveCommandTest, ANameTypedWithoutExtensionGetsBmp) {
    Drop({Qgf("t.qgf")});
    Recorder.dialogAnswers = {{true, dir.File("typed")}};
    Command(kCommandSave);
    EXPECT_TRUE(IsBmp(dir.File("typed.BMP")));
}

TEST_F(SaveCommandTest, QuickSavingTwiceOverwritesWithoutAsking) {
    Drop({Qgf("o.qgf", 5, 5)});
    Recorder.dialogAnswers = {{true, ""}};
    Command(kCommandSave);
    const Bytes first = ReadBytes(dir.File("o.BMP"));
    // Spoiling the file first makes the comparison prove a real rewrite; otherwise the bytes of
    // the first save would pass.
    WriteBytes(dir.File("o.BMP"), Bytes(3, 'z'));
    Command(kCommandQuickSave);
    EXPECT_EQ(ReadBytes(dir.File("o.BMP")), first);
    EXPECT_EQ(Recorder.dialogs.size(), 1u);
}

// With no image the commands stop before composing a proposal, so SavePath stays empty as well.
TEST_F(SaveCommandTest, NothingShownMeansNothingDone) {
    Command(kCommandSave);
    Command(kCommandQuickSave);
    EXPECT_TRUE(Recorder.dialogs.empty());
    EXPECT_TRUE(Recorder.titles.empty());
    EXPECT_EQ(SavePath[0], '\0');
}

TEST_F(SaveCommandTest, AFailedWriteShowsItsBoxAndKeepsTheTitle) {
    const std::string shown = Qgf("f.qgf");
    Drop({shown});
    // The folder is never created, so opening fails after the dialog was confirmed. The title must
    // change only once a file has been written.
    const std::string target = dir.File("missing/f.BMP");
    Recorder.dialogAnswers = {{true, target}};
    Command(kCommandSave);
    EXPECT_EQ(BoxTexts(), "File Not Found : at open write file [" + target + "]");
    EXPECT_EQ(Title(), "(1):[1/1]|" + shown);
}

}  // namespace
