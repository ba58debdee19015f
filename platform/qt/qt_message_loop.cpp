// The message loop over Qt's event loop. Input arrives from Qt's event handlers as posted
// messages; GetNextMessage runs Qt's loop until one is queued or the quit was posted, so
// the core's own loop takes, translates and dispatches each message as on Win32. Paint
// messages are not queued: they are sent from a Qt event, so that every loop, the modal
// ones of dialogs and boxes included, keeps the window painted.
#include <QCoreApplication>
#include <QEventLoop>

#include <deque>

#include "platform/qt/qt_drop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"

namespace {

struct QueuedMessage {
    WindowMessage message;
    char32_t character;
};

std::deque<QueuedMessage> queue;
QEventLoop* waiting = nullptr;  // the loop GetNextMessage runs, while it runs
bool quitPosted = false;
int quitCode = 0;
char32_t lastCharacter = 0;  // the text of the key message GetNextMessage took last
int modalDepth = 0;

void WakeUp() {
    if (waiting != nullptr) {
        waiting->exit(0);
    }
}

void ReleaseMessage(const WindowMessage& message) {
    if (message.message == Message::DropFiles) {
        ReleaseDrop(reinterpret_cast<DropHandle>(message.wParam));
    }
}

}  // namespace

void PostToQueue(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 char32_t character) {
    queue.push_back({{window, message, wParam, lParam}, character});
    WakeUp();
}

void ForgetQueuedMessages(WindowHandle window) {
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->message.window == window) {
            ReleaseMessage(it->message);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

bool HasQueuedMessage() {
    return !queue.empty();
}

void ForgetAllQueuedMessages() {
    for (const QueuedMessage& queued : queue) {
        ReleaseMessage(queued.message);
    }
    queue.clear();
    quitPosted = false;
    quitCode = 0;
    lastCharacter = 0;
}

bool InModalLoop() {
    return modalDepth > 0;
}

ModalScope::ModalScope() {
    ++modalDepth;
}

ModalScope::~ModalScope() {
    --modalDepth;
}

int GetNextMessage(WindowMessage* message) {
    for (;;) {
        if (!queue.empty()) {
            *message = queue.front().message;
            lastCharacter = queue.front().character;
            queue.pop_front();
            return 1;
        }
        // The quit is taken only once the queue is empty, as on Win32.
        if (quitPosted || QCoreApplication::instance() == nullptr) {
            quitPosted = false;
            *message = {nullptr, Message::Quit, static_cast<uintptr_t>(quitCode), 0};
            quitCode = 0;
            return 0;
        }
        QEventLoop loop;
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
    }
}

void TranslateKeys(const WindowMessage* message) {
    if ((message->message == Message::KeyDown || message->message == Message::SystemKeyDown) &&
        lastCharacter != 0) {
        // The character follows its key at once, ahead of anything queued later.
        const uint32_t kind =
            message->message == Message::SystemKeyDown ? Message::SystemChar : Message::Char;
        queue.push_front({{message->window, kind, lastCharacter, message->lParam}, 0});
        lastCharacter = 0;
    }
}

void DispatchToWindow(const WindowMessage* message) {
    if (!IsLiveWindow(message->window)) {
        ReleaseMessage(*message);
        return;
    }
    message->window->procedure(message->window, message->message, message->wParam, message->lParam);
}

intptr_t SendToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!IsLiveWindow(window)) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

void PostQuit(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
    WakeUp();
}
