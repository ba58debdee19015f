// Loads one QGF file the way the viewer does, into a DIB section of the native backend (a
// bitmap the system maps into the process), and says whether it fit: built twice, with and
// without the large-address-aware flag that aqview.exe carries, so that the flag's part in
// opening a large picture shows.
//
//   big_picture.exe FILE     exit 0: loaded; 1: refused, with the box's text on stdout
#include <windows.h>

#include <cstdio>

#include "files/load_graphic.h"
#include "surface/surface.h"

namespace {

// A box the load shows is answered at once, its text printed: no one is there to read it.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        char text[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        std::printf("box: %s\n", text);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    SetWindowsHookExA(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
    const int loaded = LoadGraphic(nullptr, &Surface, argv[1], 1);
    std::printf("%s %dx%d\n", loaded == 1 ? "loaded" : "refused", Surface.width, Surface.height);
    return loaded == 1 ? 0 : 1;
}
