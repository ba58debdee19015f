#include "shell/window_procedure.h"

#include <cstring>

#include "errors/error_box.h"
#include "port/messages.h"
#include "queue/file_dialog.h"
#include "queue/file_queue.h"
#include "queue/open_path.h"
#include "resources/commands.h"
#include "save/save_commands.h"
#include "shell/shutdown_viewer.h"
#include "shell/view_settings.h"
#include "shell/window_sizing.h"
#include "surface/draw_surface.h"
#include "surface/surface.h"

namespace {

constexpr int kOptionPopup = 1;  // " Option(&O)", counted from 0 in the menu bar

// Pairs of a name and its pattern, the list ended by an empty text (the literal's own
// terminator).
constexpr char kOpenFilter[] = "QGF file (*.QGF)\0*.QGF\0すべてのファイル\0*.*\0";
constexpr char kOpenTitle[] = "ファイルを読み込む";

// After a successful step or an Option command: size the window to the image (when
// size-sync is on), then draw it in the current mode.
void Refresh(WindowHandle window) {
    FitWindowToImage(window, &Surface);
    DrawSurface(window, &Surface, ViewSettings.scaleMode);
}

void Step(WindowHandle window, int32_t mode) {
    if (StepQueue(window, &Surface, mode) == 1) {
        Refresh(window);
    }
}

void OnKey(WindowHandle window, uintptr_t key) {
    // Sent, not posted: each is handled completely before the key message returns. A
    // letter has one key code whatever Shift and Caps Lock say.
    switch (key) {
        case VirtualKey::Return:
            SendToWindow(window, Message::RightButtonDown, 0, 0);
            break;
        case VirtualKey::Space:
            SendToWindow(window, Message::LeftButtonDown, 0, 0);
            break;
        case VirtualKey::S:
            SendToWindow(window, Message::Command, kCommandSave, 0);
            break;
        case VirtualKey::E:
            SendToWindow(window, Message::Command, kCommandQuickSave, 0);
            break;
        default:
            break;
    }
}

// A dropped path that OpenPath cannot hold whole is refused with the box of a path too
// long, as one chosen in the open dialog is: cut, it could name another file. The rest of
// the drop goes on, and OpenPath keeps the last path it could take.
void OnDrop(WindowHandle window, DropHandle drop) {
    const uint32_t count = DropFileCount(drop);
    for (uint32_t i = 0; i < count; ++i) {
        char dropped[sizeof OpenPath];
        const uint32_t length = DropFilePath(drop, i, dropped, sizeof dropped);
        dropped[sizeof dropped - 1] = '\0';
        if (length >= sizeof dropped) {
            PathTooLongBox(window, dropped);
            continue;
        }
        std::memcpy(OpenPath, dropped, sizeof OpenPath);
        PushFile(window, OpenPath);  // a failed push has shown its box; the rest go on
    }
    ReleaseDrop(drop);
    Step(window, NextFile);  // also for a drop without files
}

void OnLoadFile(WindowHandle window) {
    FileDialogRequest request{};
    request.owner = window;
    request.filter = kOpenFilter;
    request.filterIndex = 0;
    request.file = OpenPath;  // proposes the last file opened or dropped
    request.fileSize = sizeof OpenPath;
    request.title = kOpenTitle;
    // No OFN_FILEMUSTEXIST: a name that does not exist is accepted and fails to load.
    request.flags = DialogFlag::HideReadOnly | DialogFlag::PathMustExist;
    request.defaultExtension = "QGF";
    if (ChooseFile(DialogKind::Open, &request) == 0) {
        return;
    }
    OpenPath[sizeof OpenPath - 1] = '\0';
    PushFile(window, OpenPath);
    Step(window, NextFile);
}

void ChangeOption(WindowHandle window) {
    UpdateOptionChecks(window);
    if (Surface.bitsPerPixel != 0) {
        Refresh(window);
    }
}

void OnCommand(WindowHandle window, uintptr_t command) {
    switch (command) {
        case kCommandLoadFile:
            OnLoadFile(window);
            break;
        case kCommandQuit:
            // Ends the program the way the close button does.
            SendToWindow(window, Message::Close, 0, 0);
            break;
        case kCommandSizeSync:
            ViewSettings.sizeSync = ViewSettings.sizeSync == 0 ? 1 : 0;
            ChangeOption(window);
            break;
        case kCommandShrinkIfLarger:
        case kCommandAlwaysScale:
        case kCommandNoScale:
            ViewSettings.scaleMode = static_cast<int32_t>(command - kCommandShrinkIfLarger);
            ChangeOption(window);
            break;
        case kCommandSave:
            SaveWithDialog(window);
            break;
        case kCommandQuickSave:
            QuickSave(window);
            break;
        default:
            break;  // no default processing either
    }
}

}  // namespace

void UpdateOptionChecks(WindowHandle window) {
    SetMenuCheck(window, kOptionPopup, kCommandSizeSync, ViewSettings.sizeSync != 0);
    SetMenuCheck(window, kOptionPopup, kCommandShrinkIfLarger, false);
    SetMenuCheck(window, kOptionPopup, kCommandAlwaysScale, false);
    SetMenuCheck(window, kOptionPopup, kCommandNoScale, false);
    switch (ViewSettings.scaleMode) {
        case ShrinkIfLarger:
        case AlwaysScale:
        case NoScale:
            SetMenuCheck(window, kOptionPopup,
                         kCommandShrinkIfLarger + static_cast<uint32_t>(ViewSettings.scaleMode),
                         true);
            break;
        default:
            break;
    }
}

intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case Message::Create:
            UpdateOptionChecks(window);
            std::memset(&Surface, 0, sizeof Surface);
            return DefaultProcessing(window, message, wParam, lParam);
        case Message::Destroy:
            ShutdownViewer(window);
            PostQuit(0);
            return 0;
        case Message::Paint:
            if (Surface.bitsPerPixel == 0) {
                return DefaultProcessing(window, message, wParam, lParam);
            }
            PaintSurface(window, &Surface, ViewSettings.scaleMode);
            return 0;
        case Message::LeftButtonDown:
            Step(window, NextFrame);
            return 0;
        case Message::RightButtonDown:
            Step(window, NextFile);
            return 0;
        case Message::KeyDown:
            OnKey(window, wParam);
            return 0;
        case Message::DropFiles:
            OnDrop(window, reinterpret_cast<DropHandle>(wParam));
            return 0;
        case Message::Command:
            OnCommand(window, wParam);
            return 0;
        default:
            // Double clicks among them: the second press of a double click does not step.
            return DefaultProcessing(window, message, wParam, lParam);
    }
}
