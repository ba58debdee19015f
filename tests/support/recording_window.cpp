// The recording platform's window: its class, creation, frame model, title, check marks,
// message loop and the default processing of a message.
#include <algorithm>
#include <cstdio>

#include "resources/menu_resource.h"
#include "tests/support/recording_platform.h"

namespace {

int32_t Border(uint32_t style) {
    return (style & WindowStyle::ThickFrame) != 0 ? Recorder.frame.sizingFrame
                                                  : Recorder.frame.thinFrame;
}

int32_t CaptionHeight(uint32_t style) {
    // Every bit of the Caption mask must be set; a style with only some of them gets no caption.
    return (style & WindowStyle::Caption) == WindowStyle::Caption ? Recorder.frame.caption : 0;
}

// Depends on the client width because a narrow menu bar wraps. With menuWrapWidth set to 200, a
// client width of 150 takes 2 lines of 20, so 40; the default menuWrapWidth of 0 keeps the bar at
// one line.
int32_t MenuHeight(bool hasMenu, int32_t clientWidth) {
    if (!hasMenu) {
        return 0;
    }
    const int lines = clientWidth < Recorder.frame.menuWrapWidth ? Recorder.frame.menuWrapLines : 1;
    return lines * Recorder.frame.menuLine;
}

// The client size follows from the outer size; the canvas follows the client size, and a
// changed size invalidates the whole client area, as with CS_HREDRAW and CS_VREDRAW.
void ApplyOuterSize(int32_t width, int32_t height) {
    RecordedWindow& w = Recorder.window;
    // Compared before the new size is stored, or no change would ever be seen.
    const bool changed = width != w.width || height != w.height;
    w.width = width;
    w.height = height;
    // ClientWidth and ClientHeight work from the outer size in the window record, so it has to be
    // stored by now.
    w.canvas.Resize(ClientWidth(), ClientHeight());
    if (changed) {
        w.invalid = true;
    }
}

// The one way to the window's procedure, for queued and sent messages alike. Before a procedure is
// set, and once the window is destroyed, the message is dropped and the answer is 0.
intptr_t Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (Recorder.window.procedure == nullptr || Recorder.window.destroyed) {
        return 0;
    }
    return Recorder.window.procedure(TestWindow(), message, wParam, lParam);
}

// Where the command sits: the index of the pop-up of the menu bar holding it, or -1.
int PopupOf(uint32_t command) {
    int popup = -1;
    int depth = 0;
    for (int i = 0; i < FirstMenu.count; ++i) {
        const MenuEntry& entry = FirstMenu.entries[i];
        if (entry.kind == MenuEntryKind::Popup) {
            ++popup;
            ++depth;
        } else if (entry.kind == MenuEntryKind::PopupEnd) {
            --depth;
        } else if (entry.kind == MenuEntryKind::Command && entry.id == command) {
            // The depth tells a command inside an open pop-up from one that stands directly on the
            // menu bar after a pop-up has closed.
            return depth > 0 ? popup : -1;
        }
    }
    return -1;
}

}  // namespace

std::string MessageName(uint32_t message) {
    switch (message) {
        case Message::Create:
            return "WM_CREATE";
        case Message::Destroy:
            return "WM_DESTROY";
        case Message::Paint:
            return "WM_PAINT";
        case Message::Close:
            return "WM_CLOSE";
        case Message::Quit:
            return "WM_QUIT";
        case Message::EraseBackground:
            return "WM_ERASEBKGND";
        case Message::KeyDown:
            return "WM_KEYDOWN";
        case Message::Char:
            return "WM_CHAR";
        case Message::Command:
            return "WM_COMMAND";
        case Message::LeftButtonDown:
            return "WM_LBUTTONDOWN";
        case Message::LeftButtonDoubleClick:
            return "WM_LBUTTONDBLCLK";
        case Message::RightButtonDown:
            return "WM_RBUTTONDOWN";
        case Message::RightButtonDoubleClick:
            return "WM_RBUTTONDBLCLK";
        case Message::DropFiles:
            return "WM_DROPFILES";
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X", message);
            return hex;
        }
    }
}

int32_t ClientWidth() {
    const RecordedWindow& w = Recorder.window;
    return std::max(0, w.width - 2 * Border(w.style));
}

int32_t ClientHeight() {
    const RecordedWindow& w = Recorder.window;
    // The wrapped menu takes its lines from the height, so the width is worked out first. With the
    // default frame, a sizing border, a caption and a menu, an outer height of 100 leaves 100 - 8
    // - 23 - 20 = 49.
    return std::max(0, w.height - 2 * Border(w.style) - CaptionHeight(w.style) -
                           MenuHeight(w.hasMenu, ClientWidth()));
}

// The reverse of ClientWidth and ClientHeight: with the default frame, a sizing border, a caption
// and a menu, 300 x 200 needs an outer size of 308 x 251. The frame's minimumWidth is not applied
// here, and the window's procedure is sent nothing.
void SetTestClientArea(int32_t width, int32_t height) {
    const RecordedWindow& w = Recorder.window;
    const int32_t border = Border(w.style);
    ApplyOuterSize(width + 2 * border,
                   height + 2 * border + CaptionHeight(w.style) + MenuHeight(w.hasMenu, width));
}

void FeedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Recorder.messages.push_back({TestWindow(), message, wParam, lParam});
}

// The class is recorded before the failure is looked at, so a test can read what was asked for
// even when registration was told to fail.
int RegisterWindowClass(const WindowClassRecord* windowClass) {
    Recorder.calls.push_back("RegisterWindowClass");
    RecordedWindowClass& c = Recorder.windowClass;
    c.style = windowClass->style;
    c.procedure = windowClass->procedure;
    c.iconName = windowClass->iconName != nullptr ? windowClass->iconName : "";
    c.menuName = windowClass->menuName != nullptr ? windowClass->menuName : "";
    c.className = windowClass->className != nullptr ? windowClass->className : "";
    if (Recorder.failRegistration) {
        return 0;
    }
    Recorder.classRegistered = true;
    return 1;
}

WindowHandle CreateMainWindow(const WindowCreation* creation) {
    Recorder.calls.push_back("CreateMainWindow");
    RecordedCreation& c = Recorder.creation;
    c.className = creation->className;
    c.title = creation->title;
    c.style = creation->style;
    c.x = creation->x;
    c.y = creation->y;
    c.width = creation->width;
    c.height = creation->height;
    // A refused creation leaves its request in the recorder but does not touch the window record.
    if (Recorder.failCreation || !Recorder.classRegistered ||
        c.className != Recorder.windowClass.className) {
        return nullptr;
    }
    RecordedWindow& w = Recorder.window;
    w.created = true;
    w.style = creation->style;
    // Has to be known before the outer size is applied, because the menu bar takes part of the
    // client height.
    w.hasMenu = FindMenuResource(Recorder.windowClass.menuName.c_str()) != nullptr;
    w.x = creation->x;
    w.y = creation->y;
    w.title = creation->title;
    w.procedure = Recorder.windowClass.procedure;
    w.checks.clear();
    for (int i = 0; i < FirstMenu.count; ++i) {
        if (FirstMenu.entries[i].kind == MenuEntryKind::Command) {
            w.checks[FirstMenu.entries[i].id] = false;
        }
    }
    // The size is in place before WM_CREATE goes out, so a procedure that asks for the client area
    // while handling it gets the real one.
    ApplyOuterSize(std::max(creation->width, Recorder.frame.minimumWidth), creation->height);
    // An answer of -1 to WM_CREATE refuses the window. Marking it destroyed makes Deliver drop
    // whatever is sent to it afterwards.
    if (Deliver(Message::Create, 0, 0) == -1) {
        w.destroyed = true;
        return nullptr;
    }
    return TestWindow();
}

void ShowMainWindow(WindowHandle /*window*/, int showCommand) {
    Recorder.calls.push_back("ShowMainWindow(" + std::to_string(showCommand) + ")");
    Recorder.window.visible = true;
    Recorder.window.invalid = true;
}

// Paints at once, past the message queue. The invalid mark is not cleared here: that is left to
// the painting, as DefaultProcessing does it, and while it stays set GetNextMessage goes on
// handing out paints.
void UpdateMainWindow(WindowHandle /*window*/) {
    Recorder.calls.push_back("UpdateMainWindow");
    if (Recorder.window.invalid) {
        Deliver(Message::Paint, 0, 0);
    }
}

void AcceptDroppedFiles(WindowHandle /*window*/) {
    Recorder.calls.push_back("AcceptDroppedFiles");
    Recorder.window.acceptsDrops = true;
}

int GetNextMessage(WindowMessage* message) {
    // Queued messages first, then the quit, then a paint for an invalid window, as a
    // desktop orders them. A window that never validates itself would paint forever; the
    // loop gives up after a while instead, and says so.
    static int paintsInARow = 0;
    if (!Recorder.messages.empty()) {
        paintsInARow = 0;
        *message = Recorder.messages.front();
        Recorder.messages.pop_front();
        // A WM_QUIT fed by the test ends the loop with its own wParam, even when PostQuit has set
        // another exit code.
        return message->message == Message::Quit ? 0 : 1;
    }
    // The flag stays set, so every later call with an empty queue reports the quit again.
    if (Recorder.quitPosted) {
        paintsInARow = 0;
        *message = {nullptr, Message::Quit, static_cast<uintptr_t>(Recorder.exitCode), 0};
        return 0;
    }
    // The count is raised last, only for a window that does need painting: 99 paints in a row are
    // handed out, and the 100th request falls through to the dry end.
    if (Recorder.window.invalid && !Recorder.window.destroyed && ++paintsInARow < 100) {
        *message = {TestWindow(), Message::Paint, 0, 0};
        return 1;
    }
    // The counter is static and outlives a recorder reset, so it is cleared for the next loop.
    paintsInARow = 0;
    Recorder.calls.push_back("GetNextMessage(dry)");
    Recorder.loopRanDry = true;
    *message = {nullptr, Message::Quit, static_cast<uintptr_t>(kRanDryExitCode), 0};
    return 0;
}

// Letters come out in lower case, as no shift state is kept: key 'Q' is 81, and 81 - 65 + 97 gives
// 113, 'q'. Keys other than letters, space and return make no character.
void TranslateKeys(const WindowMessage* message) {
    if (message->message != Message::KeyDown) {
        return;
    }
    const uintptr_t key = message->wParam;
    uintptr_t character = 0;
    if (key >= 'A' && key <= 'Z') {
        character = key - 'A' + 'a';
    } else if (key == VirtualKey::Space || key == VirtualKey::Return) {
        character = key;
    }
    if (character != 0) {
        // Put at the front, so that the character is the next message taken, ahead of those
        // already waiting.
        Recorder.messages.push_front({message->window, Message::Char, character, message->lParam});
    }
}

void DispatchToWindow(const WindowMessage* message) {
    // Recorded before the delivery, so calls made by the procedure come after this one in the
    // list.
    Recorder.calls.push_back("DispatchToWindow(" + MessageName(message->message) + ")");
    Deliver(message->message, message->wParam, message->lParam);
}

// Goes straight to the procedure and returns its answer; messages waiting in the queue are not
// taken first.
intptr_t SendToWindow(WindowHandle /*window*/, uint32_t message, uintptr_t wParam,
                      intptr_t lParam) {
    Recorder.calls.push_back("SendToWindow(" + MessageName(message) + "," + std::to_string(wParam) +
                             ")");
    return Deliver(message, wParam, lParam);
}

// Sets only the flag and the code. GetNextMessage still hands out the queued messages before the
// quit, and a later call replaces the exit code.
void PostQuit(int exitCode) {
    Recorder.calls.push_back("PostQuit(" + std::to_string(exitCode) + ")");
    Recorder.quitPosted = true;
    Recorder.exitCode = exitCode;
}

intptr_t DefaultProcessing(WindowHandle /*window*/, uint32_t message, uintptr_t /*wParam*/,
                           intptr_t /*lParam*/) {
    Recorder.calls.push_back("DefaultProcessing(" + MessageName(message) + ")");
    RecordedWindow& w = Recorder.window;
    switch (message) {
        case Message::Close:
            // Destroying the window: its procedure sees WM_DESTROY, then it is gone.
            Deliver(Message::Destroy, 0, 0);
            // Set only after WM_DESTROY has been delivered, since Deliver drops messages to a
            // destroyed window.
            w.destroyed = true;
            w.visible = false;
            return 0;
        case Message::Paint:
        case Message::EraseBackground:
            // The class's black brush over the area to be painted, which is then valid.
            w.canvas.Fill({0, 0, w.canvas.width, w.canvas.height}, kBlack);
            w.invalid = false;
            // The 1 tells the sender of WM_ERASEBKGND that the background has been erased.
            return message == Message::EraseBackground ? 1 : 0;
        default:
            return 0;
    }
}

void SetWindowTitle(WindowHandle /*window*/, const char* title) {
    Recorder.calls.push_back(std::string("SetWindowTitle(") + title + ")");
    Recorder.titles.push_back(title);
    Recorder.window.title = title;
}

void ReadClientRect(WindowHandle /*window*/, Rect* rect) {
    Recorder.calls.push_back("ReadClientRect");
    *rect = {0, 0, ClientWidth(), ClientHeight()};
}

void ReadWindowRect(WindowHandle /*window*/, Rect* rect) {
    Recorder.calls.push_back("ReadWindowRect");
    // The right and bottom edges lie one past the last pixel: an x of 10 and a width of 100 give a
    // right edge of 110.
    const RecordedWindow& w = Recorder.window;
    *rect = {w.x, w.y, w.x + w.width, w.y + w.height};
}

// Grows a client rectangle into an outer one, in place. With the default frame, a sizing border, a
// caption and a menu, (0, 0, 300, 200) becomes (-4, -47, 304, 204). When the menu bar wraps to two
// lines, the estimate is one line, 20, too low.
void EstimateWindowRect(Rect* rect, uint32_t style, bool hasMenu) {
    char text[64];
    std::snprintf(text, sizeof text, "EstimateWindowRect(0x%08X,%s)", style,
                  hasMenu ? "menu" : "no menu");
    Recorder.calls.push_back(text);
    // Like the desktop's estimate, it counts the menu bar as one line whatever the width.
    const int32_t border = Border(style);
    rect->left -= border;
    rect->right += border;
    rect->top -= border + CaptionHeight(style) + (hasMenu ? Recorder.frame.menuLine : 0);
    rect->bottom += border;
}

// The call is recorded with the size asked for, while the window may end up wider because of
// minimumWidth. A negative height counts as 0.
int ResizeWindowKeepingPosition(WindowHandle /*window*/, int32_t width, int32_t height) {
    Recorder.calls.push_back("ResizeWindow(" + std::to_string(width) + "," +
                             std::to_string(height) + ")");
    ApplyOuterSize(std::max(width, Recorder.frame.minimumWidth), std::max(height, 0));
    return 1;
}

// The command must sit in the pop-up the caller names. Otherwise the call is recorded with a note
// of the mismatch and the check mark stays as it was.
void SetMenuCheck(WindowHandle /*window*/, int popupPosition, uint32_t command, bool checked) {
    std::string call = "SetMenuCheck(" + std::to_string(command) + (checked ? ",on)" : ",off)");
    if (PopupOf(command) != popupPosition) {
        call += ":not in pop-up " + std::to_string(popupPosition);
        Recorder.calls.push_back(call);
        return;
    }
    Recorder.calls.push_back(call);
    Recorder.window.checks[command] = checked;
}
