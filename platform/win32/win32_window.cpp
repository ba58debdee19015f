// The main window through USER32: its class, its creation, its title, menu check marks
// and sizes, default processing and sent messages.
#include <windows.h>

#include <algorithm>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include "platform/win32/win32_handles.h"
#include "port/platform_window.h"

namespace {

// The core's window procedure, for the one class the program registers. A window
// procedure of the system is stdcall and takes native types; the core's is neither, so
// the class is registered with this trampoline in its place.
WindowProcedure coreProcedure = nullptr;

LRESULT CALLBACK Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (coreProcedure == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return coreProcedure(PlatformWindowOf(window), message, wParam, lParam);
}

HINSTANCE ProgramModule() {
    return GetModuleHandleA(nullptr);
}

}  // namespace

int RegisterWindowClass(const WindowClassRecord* windowClass) {
    coreProcedure = windowClass->procedure;
    WNDCLASSA record = {};
    record.style = windowClass->style;
    record.lpfnWndProc = Trampoline;
    record.cbClsExtra = 0;
    record.cbWndExtra = 0;
    record.hInstance = ProgramModule();
    record.hIcon = LoadIconA(record.hInstance, windowClass->iconName);
    record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    record.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    record.lpszMenuName = windowClass->menuName;
    record.lpszClassName = windowClass->className;
    return RegisterClassA(&record) != 0 ? 1 : 0;
}

WindowHandle CreateMainWindow(const WindowCreation* creation) {
    // No parent and no menu of its own: the window takes the class's menu.
    return PlatformWindowOf(CreateWindowExA(
        0, creation->className, creation->title, creation->style, creation->x, creation->y,
        creation->width, creation->height, nullptr, nullptr, ProgramModule(), nullptr));
}

void ShowMainWindow(WindowHandle window, int showCommand) {
    ShowWindow(NativeWindow(window), showCommand);
}

void UpdateMainWindow(WindowHandle window) {
    UpdateWindow(NativeWindow(window));
}

void AcceptDroppedFiles(WindowHandle window) {
    DragAcceptFiles(NativeWindow(window), TRUE);
}

intptr_t SendToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return SendMessageA(NativeWindow(window), message, wParam, lParam);
}

intptr_t DefaultProcessing(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
    return DefWindowProcA(NativeWindow(window), message, wParam, lParam);
}

void SetWindowTitle(WindowHandle window, const char* title) {
    SetWindowTextA(NativeWindow(window), title);
}

void ReadClientRect(WindowHandle window, Rect* rect) {
    GetClientRect(NativeWindow(window), reinterpret_cast<RECT*>(rect));
}

void ReadWindowRect(WindowHandle window, Rect* rect) {
    GetWindowRect(NativeWindow(window), reinterpret_cast<RECT*>(rect));
}

void EstimateWindowRect(Rect* rect, uint32_t style, bool hasMenu) {
    AdjustWindowRect(reinterpret_cast<RECT*>(rect), style, hasMenu ? TRUE : FALSE);
}

int ResizeWindowKeepingPosition(WindowHandle window, int32_t width, int32_t height) {
    HWND native = NativeWindow(window);
    // No larger than the work area of the window's monitor, frame included, and moved back
    // onto it where it would reach past its edge, so that the caption and its buttons stay
    // within reach, as the Qt program keeps its window; the core then measures what it got.
    // Otherwise the corner stays where it is.
    RECT outer = {};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowRect(native, &outer) ||
        !GetMonitorInfoA(MonitorFromWindow(native, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return SetWindowPos(native, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER) != 0
                   ? 1
                   : 0;
    }
    const RECT& work = monitor.rcWork;
    width = std::min<int32_t>(width, work.right - work.left);
    height = std::min<int32_t>(height, work.bottom - work.top);
    const int32_t left =
        std::max<int32_t>(std::min<int32_t>(outer.left, work.right - width), work.left);
    const int32_t top =
        std::max<int32_t>(std::min<int32_t>(outer.top, work.bottom - height), work.top);
    const UINT keep = left == outer.left && top == outer.top ? SWP_NOMOVE : 0;
    return SetWindowPos(native, nullptr, left, top, width, height, keep | SWP_NOZORDER) != 0 ? 1
                                                                                             : 0;
}

void SetMenuCheck(WindowHandle window, int popupPosition, uint32_t command, bool checked) {
    // The menu bar and the pop-up are taken afresh for every check mark.
    HMENU popup = GetSubMenu(GetMenu(NativeWindow(window)), popupPosition);
    CheckMenuItem(popup, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}
