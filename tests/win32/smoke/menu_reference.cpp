// A window that shows what the viewer's menu bar must look like: the same style and outer
// size, at the given place, with a menu bar built here with the W calls from the texts
// written out in UTF-16, apart from the viewer's resources. The smoke test compares the two
// menu bars on the screen. It ends when closed.
//
//   menu_reference.exe X Y WIDTH HEIGHT
#include <windows.h>

#include <cstdlib>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HMENU Popup(const wchar_t* const* items, int count) {
    HMENU popup = CreatePopupMenu();
    for (int i = 0; i < count; ++i) {
        AppendMenuW(popup, items[i] != nullptr ? MF_STRING : MF_SEPARATOR, 1000 + i, items[i]);
    }
    return popup;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    const wchar_t* file[] = {L"Load File(&L)", nullptr, L"Quit(&Q)"};
    const wchar_t* option[] = {L"\u753B\u50CF\u3068\u7A93\u30B5\u30A4\u30BA\u3092\u540C\u671F(&1)",
                               nullptr, L"\u5927\u304D\u3051\u308C\u3070\u7E2E\u5C0F(&2)",
                               L"\u5E38\u306B\u62E1\u7E2E(&3)", L"\u7121\u62E1\u7E2E(&4)"};
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup(file, 3)), L" File(&F)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup(option, 5)), L" Option(&O)");
    AppendMenuW(bar, MF_STRING, 300, L"\u30BB\u30FC\u30D6(&S)");              // セーブ
    AppendMenuW(bar, MF_STRING, 400, L"\u7C21\u6613\u30BB\u30FC\u30D6(&E)");  // 簡易セーブ

    WNDCLASSW record = {};
    record.style = CS_HREDRAW | CS_VREDRAW;
    record.lpfnWndProc = Procedure;
    record.hInstance = GetModuleHandleW(nullptr);
    record.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    record.lpszClassName = L"AqMenuReference";
    RegisterClassW(&record);
    HWND window = CreateWindowExW(0, L"AqMenuReference", L"menu reference", WS_OVERLAPPEDWINDOW,
                                  std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                  std::atoi(argv[4]), nullptr, bar, record.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
