// A program that crashes where it is told to, under the crash guard the program and the
// test programs install: inside WM_PAINT, inside a timer's procedure, or in its main. Its
// exit code says what the guard made of it. "paint-runtime" faults in the C runtime's
// memset, called from WM_PAINT.
//
//   crash_in.exe paint|paint-runtime|timer|main|nowhere
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/win32/crash_guard.h"

namespace {

const char* place = "";

// Through a volatile pointer, so that the compiler keeps the fault.
void Fault() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && std::strcmp(place, "paint") == 0) {
        Fault();
    }
    if (message == WM_PAINT && std::strcmp(place, "paint-runtime") == 0) {
        // Memory that was there and is not any more; through volatile values, so that the
        // call stays the runtime's (whose memset passes a null pointer by).
        void* gone = VirtualAlloc(nullptr, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        VirtualFree(gone, 0, MEM_RELEASE);
        void* volatile at = gone;
        volatile size_t size = 64;
        std::memset(at, 1, size);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        PostQuitMessage(0);  // painted without a crash: the program ends normally
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CALLBACK Timer(HWND, UINT, UINT_PTR, DWORD) {
    Fault();
}

}  // namespace

int main(int argc, char** argv) {
    InstallCrashGuard();
    place = argc > 1 ? argv[1] : "";
    if (std::strcmp(place, "main") == 0) {
        Fault();
    }
    WNDCLASSA record = {};
    record.lpfnWndProc = Procedure;
    record.hInstance = GetModuleHandleA(nullptr);
    record.lpszClassName = "crash_in";
    RegisterClassA(&record);
    HWND window = CreateWindowExA(0, "crash_in", "crash_in", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, record.hInstance, nullptr);
    if (std::strcmp(place, "timer") == 0) {
        SetTimer(nullptr, 0, 1, Timer);
    } else {
        ShowWindow(window, SW_SHOW);
        InvalidateRect(window, nullptr, TRUE);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
