// Files dropped from the shell (SHELL32): a WM_DROPFILES carries the drop in its wParam.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"
#include "port/platform_window.h"

uint32_t DropFileCount(DropHandle drop) {
    return DragQueryFileA(NativeDrop(drop), 0xFFFFFFFF, nullptr, 0);
}

uint32_t DropFilePath(DropHandle drop, uint32_t index, char* buffer, uint32_t size) {
    const UINT length = DragQueryFileA(NativeDrop(drop), index, nullptr, 0);
    if (buffer == nullptr || size == 0) {
        return length;
    }
    if (DragQueryFileA(NativeDrop(drop), index, buffer, size) == 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (length >= size) {
        // Cut to the buffer at a byte: end it on a whole character instead.
        EndOnWholeCharacter(buffer, size - 1);
    }
    return length;
}

void ReleaseDrop(DropHandle drop) {
    DragFinish(NativeDrop(drop));
}
