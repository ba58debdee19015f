#include "shell/start_up.h"

#include "errors/error_box.h"
#include "port/messages.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"
#include "shell/view_settings.h"
#include "shell/window_procedure.h"
#include "shell/window_sizing.h"

// The instance the platform started the program with.
void* ProgramInstance;

namespace {

constexpr uint32_t kClassStyle = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                                 ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;

}  // namespace

int ViewerMain(void* instance, void* previousInstance, char* /*commandLine*/, int showCommand) {
    ProgramInstance = instance;
    if (previousInstance == nullptr) {
        // Every change of width or height repaints the whole client area; a double click's
        // second press arrives as a double click, which does not step.
        const WindowClassRecord windowClass = {kClassStyle, MainWndProc, kIconName, kMenuName,
                                               kBoxCaption};
        if (RegisterWindowClass(&windowClass) == 0) {
            return 0;
        }
    }

    const WindowCreation creation = {
        kBoxCaption, ViewSettings.title, WindowStyle::OverlappedWindow, 0, 0, 640, 480};
    ViewSettings.mainWindow = CreateMainWindow(&creation);
    WindowHandle window = ViewSettings.mainWindow;
    if (window == nullptr) {
        return 0;
    }
    // Shown and painted black at its creation size first, then given its client area.
    ShowMainWindow(window, showCommand);
    UpdateMainWindow(window);
    AcceptDroppedFiles(window);
    SetClientSize(window, 640, 480);

    WindowMessage message{};
    while (GetNextMessage(&message) != 0) {
        TranslateKeys(&message);
        DispatchToWindow(&message);
    }
    return static_cast<int>(message.wParam);
}
