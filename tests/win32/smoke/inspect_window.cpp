// Finds the viewer's main window by its Win32 class, as another program on the desktop
// would (FindWindowA), and prints what the smoke test checks of it, one "name=value" line
// each, texts in UTF-8: its class and title, its client area's size and where it begins on
// the screen, and its outer rectangle. (The X window's class is the program's file name,
// so X tools cannot find the Win32 class; and a menu belongs to its process, so the menu
// bar's texts are checked on the screen.) Exit status 1 when no such window exists.
//
//   inspect_window.exe CLASS
//   inspect_window.exe --file-name TITLE   the file name field of the dialog of that title

#include <windows.h>
// After <windows.h>, which it needs.
#include <dlgs.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    char bytes[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

}  // namespace

// The text of the file name field of an open or save dialog.
int PrintFileName(const char* title) {
    HWND dialog = FindWindowA("#32770", title);
    if (dialog == nullptr) {
        return 1;
    }
    HWND field = GetDlgItem(dialog, cmb13);
    if (field == nullptr) {
        field = GetDlgItem(dialog, edt1);
    }
    // The text is the field's edit control's: the combo box around it answers no WM_GETTEXT
    // from another process.
    HWND edit = field;
    for (HWND inner = field; inner != nullptr;
         inner = FindWindowExA(inner, nullptr, nullptr, nullptr)) {
        char name[32] = {};
        GetClassNameA(inner, name, sizeof name);
        if (lstrcmpiA(name, "Edit") == 0) {
            edit = inner;
            break;
        }
    }
    if (edit == nullptr) {
        return 1;
    }
    wchar_t text[1024] = {};
    SendMessageW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    std::printf("file_name=%s\n", Utf8(text).c_str());
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--file-name") {
        return PrintFileName(argv[2]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: inspect_window.exe CLASS | --file-name TITLE\n");
        return 2;
    }
    HWND window = FindWindowA(argv[1], nullptr);
    if (window == nullptr) {
        return 1;
    }
    wchar_t text[1024] = {};
    GetClassNameW(window, text, 1024);
    std::printf("class=%s\n", Utf8(text).c_str());
    GetWindowTextW(window, text, 1024);
    std::printf("title=%s\n", Utf8(text).c_str());
    RECT client = {};
    GetClientRect(window, &client);
    std::printf("client=%ld %ld\n", client.right, client.bottom);
    RECT outer = {};
    GetWindowRect(window, &outer);
    std::printf("window=%ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("origin=%ld %ld\n", origin.x, origin.y);
    std::printf("menu_height=%d\n", GetSystemMetrics(SM_CYMENU));
    std::fflush(stdout);
    return 0;
}
