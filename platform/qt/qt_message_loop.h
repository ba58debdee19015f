// The thread's queue of posted messages, which GetNextMessage takes from and the widgets
// post their input into.
#pragma once

#include <cstdint>

#include "port/platform_window.h"

// Appends a message; `character` is the text of a key message, for TranslateKeys.
void PostToQueue(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 char32_t character = 0);

// Drops the queued messages of a window that is being destroyed, releasing their drops.
void ForgetQueuedMessages(WindowHandle window);

// Whether a posted message waits, without waiting for one.
bool HasQueuedMessage();

// Drops every queued message, releasing their drops, at the end of the process or a test.
void ForgetAllQueuedMessages();

// Whether a modal dialog or box of the backend is open.
bool InModalLoop();

// Counts a modal dialog or box for as long as the object lives.
class ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};
