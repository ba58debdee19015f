// What the shell, the common dialogs and KERNEL32 give the core: the open and save dialogs
// with the request's record, message boxes, dropped files, the program's own path and the
// code page.
#include <windows.h>
// After <windows.h>, which they need.
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_dialogs.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/support/win32_fixture.h"

namespace {

using Shell = Win32Test;

constexpr char kOpenFilter[] = "QGF file (*.QGF)\0*.QGF\0All\0*.*\0";
constexpr char kSaveFilter[] = "BMP file\0*.BMP\0All\0*.*\0";

FileDialogRequest Request(WindowHandle owner, char* file, uint32_t size, uint32_t flags,
                          const char* extension, const char* filter = kOpenFilter) {
    FileDialogRequest request{};
    request.owner = owner;
    request.filter = filter;
    request.filterIndex = 0;
    request.file = file;
    request.fileSize = size;
    request.title = "Load";
    request.flags = flags;
    request.defaultExtension = extension;
    return request;
}

// Types the name into the dialog's file name field and presses its OK button.
std::function<void(HWND)> Choose(const std::string& name) {
    return [name](HWND dialog) {
        if (!SetDlgItemTextA(dialog, cmb13, name.c_str())) {
            SetDlgItemTextA(dialog, edt1, name.c_str());
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    };
}

// Names as Windows compares them, without letter case: Wine's dialog appends the current
// filter's extension in lower case.
::testing::AssertionResult SameName(const std::string& got, const std::string& expected) {
    if (lstrcmpiA(got.c_str(), expected.c_str()) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << got << "\" is not \"" << expected << "\"";
}

std::function<void(HWND)> Cancel() {
    return [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); };
}

TEST(FileDialogRecord, IsTheRequestWithTheOldSizeAndNothingElse) {
    char file[1040] = "C:\\pics\\photo.QGF";
    const FileDialogRequest request =
        Request(reinterpret_cast<WindowHandle>(0x1234), file, sizeof file, 0x804, "QGF");
    OPENFILENAMEA record;
    std::memset(&record, 0x5A, sizeof record);
    FillFileDialogRecord(&request, &record);
    EXPECT_EQ(record.lStructSize, 76u);
    EXPECT_EQ(record.hwndOwner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(record.lpstrFilter, kOpenFilter);
    EXPECT_EQ(record.nFilterIndex, 0u);
    EXPECT_EQ(record.lpstrCustomFilter, nullptr);
    EXPECT_EQ(record.lpstrFile, file);
    EXPECT_EQ(record.nMaxFile, 1040u);
    EXPECT_EQ(record.lpstrFileTitle, nullptr);
    EXPECT_EQ(record.lpstrInitialDir, nullptr);
    EXPECT_STREQ(record.lpstrTitle, "Load");
    EXPECT_EQ(record.Flags, 0x804u);
    EXPECT_STREQ(record.lpstrDefExt, "QGF");
    EXPECT_EQ(record.hInstance, nullptr);
    EXPECT_EQ(record.lpfnHook, nullptr);
    EXPECT_EQ(record.lpTemplateName, nullptr);
}

// The open dialog with the program's flags: a name typed without its extension gets the
// default one, and one of a file that does not exist, in a folder that does, is accepted.
// (Wine's dialog leaves the extension off such a name; the viewer then fails to load it.)
TEST_F(Shell, TheOpenDialogHandsBackTheChosenPathWithTheDefaultExtension) {
    MakeWindow();
    TempDir dir;
    WriteBytes(dir.File("photo.QGF"), Bytes(10, 'q'));
    char file[1040] = {};
    FileDialogRequest request = Request(window, file, sizeof file, 0x804, "QGF");
    {
        ModalAnswer answer(Choose(dir.path() + "\\photo"));
        EXPECT_EQ(RunOpenDialog(&request), DialogChosen);
    }
    EXPECT_TRUE(SameName(file, dir.path() + "\\photo.QGF"));
    {
        ModalAnswer answer(Choose(dir.path() + "\\missing.QGF"));
        EXPECT_EQ(RunOpenDialog(&request), DialogChosen);
    }
    EXPECT_STREQ(file, (dir.path() + "\\missing.QGF").c_str());
}

TEST_F(Shell, TheSaveDialogProposesTheNameAndACancelLeavesItAsItWas) {
    MakeWindow();
    TempDir dir;
    char file[1040] = {};
    const std::string proposal = dir.path() + "\\photo.BMP";
    std::strcpy(file, proposal.c_str());
    FileDialogRequest request = Request(window, file, sizeof file, 0x806, "BMP", kSaveFilter);
    std::string shown;
    {
        ModalAnswer answer([&](HWND dialog) {
            char text[1040] = {};
            if (GetDlgItemTextA(dialog, cmb13, text, sizeof text) == 0) {
                GetDlgItemTextA(dialog, edt1, text, sizeof text);
            }
            shown = text;
            Cancel()(dialog);
        });
        EXPECT_EQ(RunSaveDialog(&request), DialogCancelled);
    }
    EXPECT_NE(shown.find("photo.BMP"), std::string::npos) << shown;
    EXPECT_STREQ(file, proposal.c_str());
    {
        ModalAnswer answer(Choose(dir.path() + "\\other"));
        EXPECT_EQ(RunSaveDialog(&request), DialogChosen);
    }
    EXPECT_TRUE(SameName(file, dir.path() + "\\other.BMP"));
}

// A box owned by the window, with the caption and the text as given, the error icon and a
// single OK button; it returns when the user has closed it.
TEST_F(Shell, AMessageBoxIsTheSystemsWithOneButton) {
    MakeWindow();
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    bool hasCancel = true;
    ModalAnswer answer([&](HWND box) {
        char buffer[256] = {};
        GetWindowTextA(box, buffer, sizeof buffer);
        caption = buffer;
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);  // the box's text
        text = buffer;
        owner = GetWindow(box, GW_OWNER);
        hasCancel =
            GetDlgItem(box, IDCANCEL) != nullptr && IsWindowVisible(GetDlgItem(box, IDCANCEL));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ShowMessageBox(window, "File Not Found : at open read file [C:\\\x95\x5C.qgf]",
                   "Ambre Quill View", kBoxIconError);
    EXPECT_EQ(caption, "Ambre Quill View");
    EXPECT_EQ(text, "File Not Found : at open read file [C:\\\x95\x5C.qgf]");
    EXPECT_EQ(owner, Native());
    EXPECT_FALSE(hasCancel);
}

// A drop as the shell makes it: a DROPFILES block with the ANSI paths behind it.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) {
        size += path.size() + 1;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* at = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        std::memcpy(at, path.c_str(), path.size() + 1);
        at += path.size() + 1;
    }
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

TEST(Drops, GiveTheirPathsInOrderAndCutOnAWholeCharacter) {
    const std::string kanji = "C:\\\x95\x5C\\\x95\x5C\x95\x5C.qgf";  // "表" ends in 0x5C
    HDROP native = MakeDrop({"C:\\a.qgf", kanji});
    auto* drop = reinterpret_cast<DropHandle>(native);
    EXPECT_EQ(DropFileCount(drop), 2u);
    char buffer[1040];
    EXPECT_EQ(DropFilePath(drop, 0, buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "C:\\a.qgf");
    DropFilePath(drop, 1, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), kanji);
    // Six bytes of room: "C:\" and the first kanji; the second would be split.
    char small[7];
    std::memset(small, 'x', sizeof small);
    // Cut or not, the whole path's length comes back, so that a caller knows it was cut.
    EXPECT_EQ(DropFilePath(drop, 1, small, sizeof small), kanji.size());
    EXPECT_EQ(std::string(small), "C:\\\x95\x5C\\");
    DropFilePath(drop, 1, small, 6);
    EXPECT_EQ(std::string(small), "C:\\\x95\x5C");
    DropFilePath(drop, 1, small, 5);
    EXPECT_EQ(std::string(small), "C:\\");
    ReleaseDrop(drop);
}

TEST(ProgramFile, IsTheRunningProgramsWholePathOrCutOnAWholeCharacter) {
    char path[1040];
    ProgramFilePath(path, sizeof path);
    const std::string whole = path;
    ASSERT_GT(whole.size(), 4u);
    EXPECT_EQ(whole.substr(whole.size() - 4), ".exe");
    EXPECT_EQ(whole[1], ':');
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    ProgramFilePath(cut, sizeof cut);
    EXPECT_EQ(std::string(cut), whole.substr(0, 7));
}

TEST(Texts, AreInTheSystemsAnsiCodePageAndItsPathSyntax) {
    EXPECT_EQ(ActiveCodePage(), static_cast<int>(GetACP()));
    EXPECT_EQ(ActiveCodePage(), 932);  // the suites run under Wine in code page 932
    EXPECT_EQ(ActivePathSyntax(), PathSyntax::Windows);
}

}  // namespace
