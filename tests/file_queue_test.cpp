#include "queue/file_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_system.h"
#include "tests/support/viewer_fixture.h"

namespace {

using Titles = std::vector<std::string>;

class QueueTest : public ViewerTest {};

TEST_F(QueueTest, DroppedFilesAreShownLastFirstWithTheCountOfWhatIsLeft) {
    const std::string x = Qgf("x.qgf"), y = Qgf("y.qgf"), z = Qgf("z.qgf");
    EXPECT_EQ(Drop({x, y, z}), 0);
    EXPECT_EQ(Title(), "(3):[1/1]|" + z);
    EXPECT_STREQ(Surface.path, z.c_str());
    EXPECT_STREQ(OpenPath, z.c_str());  // the drop's last file
    EXPECT_EQ(Queue.count, 2);

    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "(2):[1/1]|" + y);
    Send(Message::RightButtonDown);
    EXPECT_EQ(Title(), "(1):[1/1]|" + x);
    EXPECT_EQ(Queue.count, 0);
    EXPECT_EQ(Queue.head, nullptr);

    // Every further step, by click, Space or Enter: "No Data", and the last image stays.
    Recorder.calls.clear();
    Send(Message::LeftButtonDown);
    Key(VirtualKey::Space);
    Key(VirtualKey::Return);
    Send(Message::RightButtonDown);
    EXPECT_EQ(Recorder.titles, (Titles{"(3):[1/1]|" + z, "(2):[1/1]|" + y, "(1):[1/1]|" + x,
                                       "No Data", "No Data", "No Data", "No Data"}));
    EXPECT_STREQ(Surface.path, x.c_str());
    EXPECT_EQ(CallsStartingWith("ResizeWindow"), 0);
    EXPECT_EQ(CallsStartingWith("CopyImage"), 0);
    EXPECT_EQ(CallsStartingWith("StretchImage"), 0);
}

TEST_F(QueueTest, EachSuccessfulStepDrawsTheImage) {
    Drop({Qgf("a.qgf", 5, 4)});
    EXPECT_EQ(CallsStartingWith("CopyImage(window,0,0,5,4,0,0)"), 1);
    EXPECT_NE(Recorder.window.canvas.At(0, 0), kUnpainted);
    EXPECT_EQ(Recorder.window.canvas.At(5, 0), kBlack);
}

TEST_F(QueueTest, AFileChosenInTheOpenDialogGoesInFront) {
    const std::string x = Qgf("x.qgf"), y = Qgf("y.qgf"), z = Qgf("z.qgf"), v = Qgf("v.qgf");
    Drop({x, y, z});
    Recorder.dialogAnswers.push_back({true, v});
    EXPECT_EQ(Command(kCommandLoadFile), 0);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    EXPECT_EQ(Recorder.dialogs[0].proposed, z);  // the last path dropped
    EXPECT_EQ(Title(), "(3):[1/1]|" + v);
    EXPECT_STREQ(OpenPath, v.c_str());
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "(2):[1/1]|" + y);
}

TEST_F(QueueTest, TheOpenDialogRequest) {
    Recorder.dialogAnswers.push_back({false, ""});
    EXPECT_EQ(Command(kCommandLoadFile), 0);
    ASSERT_EQ(Recorder.dialogs.size(), 1u);
    const RecordedDialog& d = Recorder.dialogs[0];
    EXPECT_FALSE(d.save);
    EXPECT_EQ(d.owner, TestWindow());
    EXPECT_EQ(d.filter,
              (std::vector<std::string>{"QGF file (*.QGF)", "*.QGF", "すべてのファイル", "*.*"}));
    EXPECT_EQ(d.filterIndex, 0u);
    EXPECT_EQ(d.fileBuffer, OpenPath);
    EXPECT_EQ(d.proposed, "");
    EXPECT_EQ(d.fileSize, 1040u);
    EXPECT_EQ(d.title, "ファイルを読み込む");
    EXPECT_EQ(d.flags, 0x804u);
    EXPECT_EQ(d.defaultExtension, "QGF");
    // Cancelled: nothing queued, nothing stepped.
    EXPECT_TRUE(Recorder.titles.empty());
    EXPECT_EQ(Queue.count, 0);
}

TEST_F(QueueTest, ANameTypedWithoutExtensionGetsQgfAndAMissingFileFailsToLoad) {
    const std::string typed = dir.File("typed");
    Recorder.dialogAnswers.push_back({true, typed});
    Command(kCommandLoadFile);
    EXPECT_STREQ(OpenPath, (typed + ".QGF").c_str());
    EXPECT_EQ(Title(), "Error|" + typed + ".QGF");
    EXPECT_EQ(BoxTexts(), "File Not Found : at open read file [" + typed + ".QGF]");
}

TEST_F(QueueTest, AFailedLoadTitlesErrorRemovesItsEntryAndKeepsThePicture) {
    const std::string good = Qgf("good.qgf", 6, 2), earlier = Qgf("earlier.qgf", 3, 3);
    const std::string bad = dir.File("bad.qgf");
    WriteBytes(bad, Bytes(40, 'x'));
    Drop({earlier});
    Drop({good, bad});
    EXPECT_EQ(Title(), "Error|" + bad);
    EXPECT_EQ(BoxTexts(), "Error : header id error");
    EXPECT_EQ(Queue.count, 1);
    EXPECT_STREQ(Surface.path, earlier.c_str());
    EXPECT_EQ(CallsStartingWith("CopyImage"), 1);  // the earlier file's only
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "(1):[1/1]|" + good);
}

TEST_F(QueueTest, TheSamePathTwiceIsShownTwice) {
    const std::string x = Qgf("x.qgf");
    Drop({x, x});
    EXPECT_EQ(Title(), "(2):[1/1]|" + x);
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "(1):[1/1]|" + x);
    Send(Message::LeftButtonDown);
    EXPECT_EQ(Title(), "No Data");
}

// The status line holds 255 bytes: a longer one keeps the file name and cuts the folder in
// its middle, between whole characters; a name alone too long keeps its two ends.
TEST_F(QueueTest, ALongStatusLineKeepsTheFileName) {
    // A file that loads, in a folder whose name fills most of the line with kana, as long
    // as the system's file calls take.
    const size_t longest = std::min<size_t>(kLongestSystemPath, 460);
    std::string kana;
    while (dir.path().size() + 2 * (kana.size() + kSystemKana.size()) + 6 <= longest) {
        kana += kSystemKana;
    }
    ASSERT_TRUE(MakeFolder(dir.File(kana)));
    const std::string path = Qgf(kana + "/" + kana + ".qgf");
    Drop({path});
    const std::string title = Title();
    ASSERT_GT(("(1):[1/1]|" + path).size(), 255u);
    EXPECT_LE(title.size(), 255u);
    EXPECT_GE(title.size(), 253u);  // all the room, but what whole characters leave
    EXPECT_EQ(title.rfind("(1):[1/1]|" + dir.path().substr(0, 8), 0), 0u);
    EXPECT_NE(title.find("..."), std::string::npos);
    const std::string name = "/" + kana + ".qgf";
    EXPECT_EQ(title.substr(title.size() - name.size()), name);
    EXPECT_TRUE(IsWholeInSystemCodePage(title));

    // A file that fails, in code page 932, its name longer than the line: 61 characters of
    // its beginning and 62 of its end, the folder left out.
    Recorder.codePage = kCodePageShiftJis;
    std::string name932;
    for (int i = 0; i < 150; ++i) {
        name932 += "\x95\x5C";
    }
    Drop({"/nx/" + name932});
    EXPECT_EQ(Title(), "Error|" + name932.substr(0, 122) + "..." + name932.substr(300 - 124));
}

}  // namespace
