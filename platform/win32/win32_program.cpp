// What the core asks about the program itself and its texts, and its message boxes.
#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"
#include "port/platform_window.h"

int ActiveCodePage() {
    // The ANSI code page, in which every A call takes and gives its texts: 932 on a
    // Japanese system.
    return static_cast<int>(GetACP());
}

PathSyntax ActivePathSyntax() {
    return PathSyntax::Windows;
}

void ProgramFilePath(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const DWORD length = GetModuleFileNameA(nullptr, buffer, size);
    if (length == 0) {
        buffer[0] = '\0';
    } else if (length >= size) {
        EndOnWholeCharacter(buffer, size - 1);  // cut short, and not always terminated
    }
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
    MessageBoxA(NativeWindow(owner), text, caption, style);
}
