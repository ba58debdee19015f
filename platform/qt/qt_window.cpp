// The main window's operations: class and creation, showing, the title, rectangles and
// sizes (in device pixels, the core's pixels), and the paint cycle.
#include "platform/qt/qt_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/qt/qt_icon.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_message_queue.h"
#include "platform/qt/qt_widgets.h"
#include "shell/resources/icon_resource.h"
#include "shell/resources/menu_resource.h"

namespace {

// How long showing waits for the window manager, at most.
constexpr int kShowTimeoutMs = 3000;

struct RegisteredClass {
    std::string name;
    WindowProcedure procedure;
    uint32_t style;
    std::string iconName;
    std::string menuName;
};

std::vector<RegisteredClass> classes;
std::vector<std::unique_ptr<PlatformWindow>> windows;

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

double ScreenRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 1.0 : screen->devicePixelRatio();
}

int ToDevice(int logical, double ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

int ToLogical(int device, double ratio) {
    return static_cast<int>(std::lround(device / ratio));
}

// Frame and caption around the widget's own geometry, in logical pixels; nothing until
// the window manager has framed the window.
QMargins FrameMargins(const QWidget* widget) {
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

int MenuBarHeight(const PlatformWindow* window, int logicalWidth) {
    if (window->menuBar == nullptr || window->menuBar->isHidden()) {
        return 0;
    }
    const int forWidth = window->menuBar->heightForWidth(logicalWidth);
    return forWidth > 0 ? forWidth : window->menuBar->sizeHint().height();
}

// Ends a loop once the window is on the screen, or is hidden (or destroyed) before.
class ShownWatcher : public QObject {
  public:
    ShownWatcher(QWindow* window, QEventLoop* loop) : window_(window), loop_(loop) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* /*target*/, QEvent* event) override {
        if ((event->type() == QEvent::Expose && window_->isExposed()) ||
            event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            loop_->quit();
        }
        return false;
    }

  private:
    QWindow* window_;
    QEventLoop* loop_;
};

// Showing is asynchronous under a window manager, which frames and places the window
// afterwards. Until it has, Qt knows neither the frame nor where the window went, and a
// resize would move the window by the frame (off the screen's top-left corner). So showing
// waits, a bounded time, for the window to appear.
void WaitUntilShown(QWindow* native) {
    if (native == nullptr || native->isExposed() || !native->isVisible()) {
        return;
    }
    QEventLoop loop;
    const QPointer<QWindow> guarded = native;
    ShownWatcher watcher(native, &loop);
    QObject::connect(native, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kShowTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (guarded != nullptr) {
        guarded->removeEventFilter(&watcher);
    }
}

}  // namespace

bool IsLiveWindow(WindowHandle window) {
    if (window == nullptr) {
        return false;
    }
    for (const auto& owned : windows) {
        if (owned.get() == window) {
            return !window->destroyed;
        }
    }
    return false;
}

QWidget* OwnerWidget(WindowHandle window) {
    return IsLiveWindow(window) ? window->widget : nullptr;
}

PlatformWindow* NewestWindow() {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->destroyed) {
            return it->get();
        }
    }
    return nullptr;
}

double DevicePixelRatio(const PlatformWindow* window) {
    if (window != nullptr && window->widget != nullptr) {
        return window->widget->devicePixelRatioF();
    }
    return ScreenRatio();
}

int RegisterWindowClass(const WindowClassRecord* windowClass) {
    if (windowClass == nullptr || windowClass->className == nullptr ||
        windowClass->procedure == nullptr || FindClass(windowClass->className) != nullptr) {
        return 0;
    }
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
    windows.push_back(std::make_unique<PlatformWindow>());
    PlatformWindow* window = windows.back().get();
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
        window->menuBar = BuildMenuBar(window, *menu, widget);
        layout->setMenuBar(window->menuBar);
    }
    window->client = new ClientWidget(window, widget);
    layout->addWidget(window->client);
    if (const IconResource* icon = FindIconResource(windowClass->iconName.c_str())) {
        widget->setWindowIcon(IconFromResource(*icon));
    }
    SetWindowTitle(window, creation->title);
    const double ratio = ScreenRatio();
    widget->move(ToLogical(creation->x, ratio), ToLogical(creation->y, ratio));
    // Without a frame yet, the outer size is the widget's own.
    widget->resize(ToLogical(creation->width, ratio), ToLogical(creation->height, ratio));
    layout->activate();
    SyncBackingSize(window);
    ForwardKeysOfMainWindows();

    if (window->procedure(window, WM_CREATE, 0, 0) == -1) {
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
        case SW_HIDE:
            window->widget->hide();
            break;
        case SW_SHOWMINIMIZED:
            window->widget->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            window->widget->showMaximized();
            break;
        default:
            window->widget->show();
            break;
    }
    if (showCommand == SW_HIDE) {
        return;
    }
    window->client->setFocus(Qt::ActiveWindowFocusReason);
    WaitUntilShown(window->widget->windowHandle());
}

void UpdateMainWindow(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    DeliverPendingPaint(window);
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
}

void ReadClientRect(WindowHandle window, Rect* rect) {
    *rect = {0, 0, 0, 0};
    if (!IsLiveWindow(window)) {
        return;
    }
    SyncBackingSize(window);
    rect->right = window->clientSize.width();
    rect->bottom = window->clientSize.height();
}

void ReadWindowRect(WindowHandle window, Rect* rect) {
    *rect = {0, 0, 0, 0};
    if (!IsLiveWindow(window)) {
        return;
    }
    const double ratio = DevicePixelRatio(window);
    const QRect frame = window->widget->frameGeometry();
    rect->left = ToDevice(frame.x(), ratio);
    rect->top = ToDevice(frame.y(), ratio);
    rect->right = rect->left + ToDevice(frame.width(), ratio);
    rect->bottom = rect->top + ToDevice(frame.height(), ratio);
}

void EstimateWindowRect(Rect* rect, uint32_t /*style*/, bool hasMenu) {
    // The window manager draws the frame whatever the style asks for, so the estimate
    // takes the frame of the window there is, and its menu bar at the estimated width.
    const PlatformWindow* model = NewestWindow();
    if (model == nullptr) {
        return;
    }
    const double ratio = DevicePixelRatio(model);
    const QMargins frame = FrameMargins(model->widget);
    const int width = ToLogical(rect->right - rect->left, ratio);
    const int menu = hasMenu ? MenuBarHeight(model, width) : 0;
    rect->left -= ToDevice(frame.left(), ratio);
    rect->top -= ToDevice(frame.top() + menu, ratio);
    rect->right += ToDevice(frame.right(), ratio);
    rect->bottom += ToDevice(frame.bottom(), ratio);
}

int ResizeWindowKeepingPosition(WindowHandle window, int32_t width, int32_t height) {
    if (!IsLiveWindow(window)) {
        return 0;
    }
    const double ratio = DevicePixelRatio(window);
    const QMargins frame = FrameMargins(window->widget);
    const int inner = ToLogical(width, ratio) - frame.left() - frame.right();
    const int innerHeight = ToLogical(height, ratio) - frame.top() - frame.bottom();
    window->widget->resize(std::max(inner, 0), std::max(innerHeight, 0));
    return 1;
}

void InvalidateClient(PlatformWindow* window, const QRegion& area, bool erase) {
    if (window->destroyed || window->client == nullptr) {
        return;
    }
    const QRegion inside = area & window->backing.rect();
    if (inside.isEmpty()) {
        return;
    }
    window->invalid += inside;
    window->erasePending = window->erasePending || erase;
    if (!window->paintPosted) {
        window->paintPosted = true;
        QCoreApplication::postEvent(window->client, new QEvent(PaintRequestEvent()),
                                    Qt::LowEventPriority);
    }
}

void SyncBackingSize(PlatformWindow* window) {
    if (window->destroyed || window->client == nullptr) {
        return;
    }
    const double ratio = DevicePixelRatio(window);
    const QSize size(ToDevice(window->client->width(), ratio),
                     ToDevice(window->client->height(), ratio));
    if (size == window->clientSize) {
        return;
    }
    const QImage& old = window->backing;
    QImage next;
    if (!size.isEmpty()) {
        next = QImage(size, QImage::Format_RGB32);
        if (next.isNull()) {
            return;  // no memory for the new size: keep the old image
        }
        next.fill(Qt::black);
    }
    // Redraw classes repaint everything after a change of their dimension; others keep
    // what they showed and repaint only the uncovered strips.
    const bool widthChanged = size.width() != window->clientSize.width();
    const bool heightChanged = size.height() != window->clientSize.height();
    const bool redrawAll = (widthChanged && (window->classStyle & CS_HREDRAW) != 0) ||
                           (heightChanged && (window->classStyle & CS_VREDRAW) != 0);
    QRegion uncovered(QRect(QPoint(0, 0), size));
    if (!redrawAll && !old.isNull() && !next.isNull()) {
        const int w = std::min(old.width(), next.width());
        const int h = std::min(old.height(), next.height());
        for (int y = 0; y < h; ++y) {
            std::memcpy(next.scanLine(y), old.constScanLine(y), static_cast<size_t>(w) * 4);
        }
        uncovered -= QRegion(0, 0, w, h);
    }
    window->backing = next;
    window->clientSize = size;
    window->invalid &= QRect(QPoint(0, 0), size);
    InvalidateClient(window, uncovered, true);
}

void DeliverPendingPaint(PlatformWindow* window) {
    window->paintPosted = false;
    if (!IsLiveWindow(window) || window->invalid.isEmpty()) {
        return;
    }
    window->paintTaken = false;
    const QRegion asked = window->invalid;
    SendToWindow(window, WM_PAINT, 0, 0);
    if (!window->paintTaken && !window->destroyed) {
        // A procedure that does not paint gets no second request for the same area.
        window->invalid -= asked;
        if (window->invalid.isEmpty()) {
            window->erasePending = false;
        }
    }
}

void PresentClient(PlatformWindow* window, const QRect& area) {
    if (window->destroyed || window->client == nullptr || area.isEmpty()) {
        return;
    }
    const double ratio = DevicePixelRatio(window);
    const QRectF logical(area.x() / ratio, area.y() / ratio, area.width() / ratio,
                         area.height() / ratio);
    window->client->update(logical.toAlignedRect());
}

void BeginWindowPaint(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    window->paintTaken = true;
    window->painting = window->invalid;
    window->invalid = QRegion();
    if (window->erasePending) {
        window->erasePending = false;
        SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<uintptr_t>(&window->context), 0);
    }
}

void EndWindowPaint(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    PresentClient(window, window->painting.boundingRect());
    window->painting = QRegion();
}

void DestroyMainWindow(PlatformWindow* window) {
    if (window->destroyed) {
        return;
    }
    window->widget->hide();
    // The window is still whole while its procedure handles the message.
    SendToWindow(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    ForgetQueuedMessages(window);
    window->widget->deleteLater();
    window->widget = nullptr;
    window->client = nullptr;
    window->menuBar = nullptr;
    window->menuPositions.clear();
    window->backing = QImage();
    window->clientSize = QSize(0, 0);
    window->invalid = QRegion();
    window->painting = QRegion();
}

void ForgetAllWindows() {
    for (auto& owned : windows) {
        if (owned->widget != nullptr) {
            owned->destroyed = true;
            delete owned->widget;
            owned->widget = nullptr;
        }
    }
    windows.clear();
    classes.clear();
}
