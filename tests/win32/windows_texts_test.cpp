// The program's own Japanese texts reach the A calls as bytes of code page 932, the ANSI
// code page of a Japanese desktop, whatever encoding its sources are written in; and none
// of them has a second byte of 0x5C, which a path split would take for a separator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_files/console_text.h"
#include "tests/support/viewer_fixture.h"
#include "text/bounded_text.h"

namespace {

// The texts in Shift-JIS, byte for byte.
const std::string kLoadTitle =  // "ファイルを読み込む"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDE";
const std::string kSaveTitle =  // "ファイルにセーブ"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x83\x5A\x81\x5B\x83\x75";
const std::string kAllFiles =  // "すべてのファイル"
    "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B";
const std::string kInternalError =  // "内部エラーです（"
    "\x93\xE0\x95\x94\x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7\x81\x69";
const std::string kClosingParenthesis = "\x81\x6A";  // "）"

bool HasTrailBackslash(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                return true;
            }
            ++i;
        }
    }
    return false;
}

class ShiftJisTexts : public ViewerTest {};

TEST_F(ShiftJisTexts, TheDialogsTitlesAndFilters) {
    Recorder.dialogAnswers = {{false, ""}};
    Command(kCommandLoadFile);
    Drop({Qgf("shown.qgf")});
    Recorder.dialogAnswers = {{false, ""}};
    Command(kCommandSave);
    ASSERT_EQ(Recorder.dialogs.size(), 2u);
    EXPECT_EQ(Recorder.dialogs[0].title, kLoadTitle);
    EXPECT_EQ(Recorder.dialogs[0].filter,
              (std::vector<std::string>{"QGF file (*.QGF)", "*.QGF", kAllFiles, "*.*"}));
    EXPECT_EQ(Recorder.dialogs[1].title, kSaveTitle);
    EXPECT_EQ(Recorder.dialogs[1].filter,
              (std::vector<std::string>{"BMP file", "*.BMP", kAllFiles, "*.*"}));
    for (const RecordedDialog& dialog : Recorder.dialogs) {
        EXPECT_FALSE(HasTrailBackslash(dialog.title));
        EXPECT_FALSE(HasTrailBackslash(dialog.filter[2]));
    }
}

TEST_F(ShiftJisTexts, TheSurfacesInternalErrorBoxes) {
    for (const FailStep step : {FailStep::MemoryContext, FailStep::Bitmap}) {
        Recorder.failNext = step;
        EXPECT_EQ(ZBmake(TestWindow(), &Surface, 4, 4, 24, 1), 0);
    }
    ASSERT_EQ(Recorder.boxes.size(), 2u);
    EXPECT_EQ(Recorder.boxes[0].text,
              kInternalError + "CreateCompatibleDC in ZBmake" + kClosingParenthesis);
    EXPECT_EQ(Recorder.boxes[1].text,
              kInternalError + "CreateDIBSection in ZBmake" + kClosingParenthesis);
    for (const RecordedBox& box : Recorder.boxes) {
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_FALSE(HasTrailBackslash(box.text));
    }
}

}  // namespace

namespace {

// What a console whose output code page is not the ANSI one (chcp 65001, chcp 437) is given
// of a message in code page 932: the same characters in its own page, or its default
// character where it has none.
TEST(ConsoleText, MessagesReachAConsoleInItsOwnCodePage) {
    const std::string message = "写真.QGF: ok";  // code page 932 bytes (-fexec-charset)
    size_t length = 0;
    char* utf8 = RecodeText(message.data(), message.size(), 932, CP_UTF8, &length);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8, length), "\xE5\x86\x99\xE7\x9C\x9F.QGF: ok");
    HeapFree(GetProcessHeap(), 0, utf8);
    char* latin = RecodeText(message.data(), message.size(), 932, 437, &length);
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(std::string(latin, length), "??.QGF: ok");
    HeapFree(GetProcessHeap(), 0, latin);
    EXPECT_EQ(RecodeText(message.data(), 0, 932, CP_UTF8, &length), nullptr);

    // A pipe or a file is no console: what goes there keeps the ANSI code page's bytes.
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    EXPECT_EQ(ConsoleOutputCodePage(write), 0u);
    CloseHandle(read);
    CloseHandle(write);
}

}  // namespace
