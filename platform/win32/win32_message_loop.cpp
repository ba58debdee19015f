// The message loop of the thread: GetMessageA, TranslateMessage, DispatchMessageA. The
// core's record of a message lacks the time and the cursor position that translation and
// dispatch hand on, so the native record of the message last taken is kept here.
#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "port/platform_window.h"

namespace {

MSG lastMessage = {};

// The message as the core last saw it, on the native record it was taken with.
const MSG& NativeMessage(const WindowMessage* message) {
    lastMessage.hwnd = NativeWindow(message->window);
    lastMessage.message = message->message;
    lastMessage.wParam = message->wParam;
    lastMessage.lParam = message->lParam;
    return lastMessage;
}

}  // namespace

int GetNextMessage(WindowMessage* message) {
    const BOOL taken = GetMessageA(&lastMessage, nullptr, 0, 0);
    if (taken == -1) {
        // No message can be had (the record or the thread's queue is unusable): the loop
        // ends, and the program with a failure, since no quit asked for it.
        *message = {nullptr, WM_QUIT, 1, 0};
        return 0;
    }
    *message = {PlatformWindowOf(lastMessage.hwnd), lastMessage.message, lastMessage.wParam,
                lastMessage.lParam};
    return taken != 0 ? 1 : 0;
}

void TranslateKeys(const WindowMessage* message) {
    TranslateMessage(&NativeMessage(message));
}

void DispatchToWindow(const WindowMessage* message) {
    DispatchMessageA(&NativeMessage(message));
}

void PostQuit(int exitCode) {
    PostQuitMessage(exitCode);
}
