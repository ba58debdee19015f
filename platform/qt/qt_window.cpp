// The main window's life: its class, its creation with the menu bar and the client area,
// showing, the title, the default processing of its messages, and destruction.
#include "platform/qt/qt_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/qt/qt_icon.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_widgets.h"
#include "platform/qt/qt_window_geometry.h"
#include "port/messages.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"

namespace {

// Keeps the registered window classes and the windows created from them. Creation finds a class by
// name, builds the widget tree, sizes it and only then lets the procedure handle Create. A handle
// is the plain address of a PlatformWindow, so the public operations check it with IsLiveWindow
// before they use it. A class must be registered, and a QApplication exist, before a window can be
// created. Destroying a window only flags its record, which stays in the list until
// ForgetAllWindows.
struct RegisteredClass {
    std::string name;
    WindowProcedure procedure;
    uint32_t style;
    std::string iconName;
    std::string menuName;
};

std::vector<RegisteredClass> classes;
// The result points into the vector, so it holds only until the next registration, which may move
// the records.
const RegisteredClass* FindClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const RegisteredClass& c : classes) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

int RegisterWindowClass(const WindowClassRecord* windowClass) {
    // A name already registered is refused, and the first record stays in force.
    if (windowClass == nullptr || windowClass->className == nullptr ||
        windowClass->procedure == nullptr || FindClass(windowClass->className) != nullptr) {
        return 0;
    }
    // The names are copied, so the caller's record may go afterwards. A missing name becomes an
    // empty string, since std::string cannot be built from null.
    classes.push_back({windowClass->className, windowClass->procedure, windowClass->style,
                       windowClass->iconName != nullptr ? windowClass->iconName : "",
                       windowClass->menuName != nullptr ? windowClass->menuName : ""});
    return 1;
}

WindowHandle CreateMainWindow(const WindowCreation* creation) {
    const RegisteredClass* windowClass =
        creation == nullptr ? nullptr : FindClass(creation->className);
    if (windowClass == nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    PlatformWindow* window = AddWindowRecord();
    window->procedure = windowClass->procedure;
    window->classStyle = windowClass->style;
    window->context = {window, nullptr};

    auto* widget = new MainWidget(window);
    window->widget = widget;
    widget->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (const MenuResource* menu = FindMenuResource(windowClass->menuName.c_str())) {
        BuildMenuBar(window, *menu, widget);
        layout->setMenuBar(MenuBarOf(window));
    }
    window->client = new ClientWidget(window, widget);
    layout->addWidget(window->client);
    if (const IconResource* icon = FindIconResource(windowClass->iconName.c_str())) {
        widget->setWindowIcon(IconFromResource(*icon));
    }
    SetWindowTitle(window, creation->title);
    const double ratio = DevicePixelRatio(nullptr);
    widget->move(ToLogical(creation->x, ratio), ToLogical(creation->y, ratio));
    // Without a frame yet, the outer size is the widget's own.
    widget->resize(ToLogical(creation->width, ratio), ToLogical(creation->height, ratio));
    layout->activate();
    SyncBackingSize(window);
    ForwardKeysOfMainWindows();

    if (window->procedure(window, Message::Create, 0, 0) == -1) {
        DestroyMainWindow(window);
        return nullptr;
    }
    return window;
}

void ShowMainWindow(WindowHandle window, int showCommand) {
    if (!IsLiveWindow(window)) {
        return;
    }
    switch (showCommand) {
        case ShowCommand::Hide:
            window->widget->hide();
            break;
        case ShowCommand::Minimized:
            window->widget->showMinimized();
            break;
        case ShowCommand::Maximized:
            window->widget->showMaximized();
            break;
        default:
            window->widget->show();
            break;
    }
    if (showCommand == ShowCommand::Hide) {
        return;
    }
    window->client->setFocus(Qt::ActiveWindowFocusReason);
    // This may run a nested event loop, so timers and other events can be handled before showing
    // returns.
    WaitUntilPlaced(window);
}

void UpdateMainWindow(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    DeliverPendingPaint(window);
    // Checked again because the window may have ended during the delivery, which would leave
    // client null. Unlike update(), repaint() paints before it returns.
    if (IsLiveWindow(window) && window->client->isVisible()) {
        window->client->repaint();
    }
}

void AcceptDroppedFiles(WindowHandle window) {
    if (IsLiveWindow(window)) {
        window->widget->setAcceptDrops(true);
    }
}

void SetWindowTitle(WindowHandle window, const char* title) {
    if (!IsLiveWindow(window)) {
        return;
    }
    QString text = QString::fromUtf8(title != nullptr ? title : "");
    // Qt reads "[*]" as the modified-document marker; doubled it stands for itself.
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->widget->setWindowTitle(text);
    // Where the window draws its own frame (Wayland without the compositor's decorations),
    // the title bar shows the new title only once the window presents a frame again.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->widget->update(0, 0, 1, 1);
    }
}

void DestroyMainWindow(PlatformWindow* window) {
    if (window->destroyed) {
        return;
    }
    window->widget->hide();
    // The window is still whole while its procedure handles the message.
    SendToWindow(window, Message::Destroy, 0, 0);
    // Set after the procedure returns, so operations on the handle still work while it handles
    // Destroy and are refused from here on.
    window->destroyed = true;
    ForgetQueuedMessages(window);
    // Deletion waits for the event loop, since this call may come from inside one of the widget's
    // own event handlers.
    window->widget->deleteLater();  // with the menu bar and the placement watcher
    window->widget = nullptr;
    window->client = nullptr;
    ForgetMenu(window);
    ForgetPlacement(window);
    ForgetPaintState(window);
}

// What the native platform's DefWindowProc does with the messages the core hands on: a close
// destroys the window, a paint is taken and ended, the background is erased with the
// class's black brush, and Alt+F4 asks to close.
intptr_t DefaultProcessing(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t /*lParam*/) {
    if (!IsLiveWindow(window)) {
        return 0;
    }
    switch (message) {
        case Message::Close:
            DestroyMainWindow(window);
            return 0;
        case Message::Paint:
            BeginWindowPaint(window);
            EndWindowPaint(window);
            return 0;
        case Message::EraseBackground: {
            // The class brush is always black.
            for (const QRect& r : PaintingArea(window)) {
                const Rect area = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                FillBlack(&window->context, &area);
            }
            return 1;
        }
        case Message::SystemKeyDown:
            if (wParam == VirtualKey::F4) {
                SendToWindow(window, Message::Close, 0, 0);
            } else if (wParam == VirtualKey::F10) {
                ToggleMenuBarKeyboard(window);
            }
            return 0;
        default:
            return 0;
    }
}

void ForgetAllWindows() {
    ForgetWindowRecords();
    classes.clear();
}
