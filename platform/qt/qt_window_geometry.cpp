// The window's geometry in the core's pixels (device pixels): the client area below the
// menu bar, the outer rectangle, the estimate and the resize; and the wait for the window
// manager to place a shown window, before which resizes are held back.
#include "platform/qt/qt_window_geometry.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_window_record.h"
#include "port/platform_window.h"

namespace {

// How long showing waits for the window manager, at most.
constexpr int kShowTimeoutMs = 3000;

// Frame and caption around the widget's own geometry, in logical pixels; nothing until
// the window manager has framed the window.
QMargins FrameMargins(const QWidget* widget) {
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

int MenuBarHeight(const PlatformWindow* window, int logicalWidth) {
    const QMenuBar* bar = MenuBarOf(window);
    if (bar == nullptr || bar->isHidden()) {
        return 0;
    }
    const int forWidth = bar->heightForWidth(logicalWidth);
    return forWidth > 0 ? forWidth : bar->sizeHint().height();
}

// Whether the window system tells a window where it is. A Wayland compositor never does:
// no move event ever comes, and the frame there is the window's own decoration.
bool PositionsAreTold() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Notes when the window manager has shown the window where it placed it: exposed, and
// moved there (a framed window is never where it was asked to be inside the frame) or left
// without a frame; on Wayland, exposed. Then it applies the resize that waited, and ends
// the wait of showing.
class PlacementWatcher : public QObject {
  public:
    PlacementWatcher(PlatformWindow* window, QWindow* native)
        : QObject(window->widget), window_(window), native_(native) {
        native->installEventFilter(this);
    }
    void Update() {
        if (window_->placement.placed || !native_->isExposed() ||
            (!moved_ && !native_->frameMargins().isNull() && PositionsAreTold())) {
            return;
        }
        window_->placement.placed = true;
        if (window_->placement.pendingSize.isValid() && window_->widget != nullptr) {
            window_->widget->resize(window_->placement.pendingSize);
            window_->placement.pendingSize = QSize();
        }
        EndWait();
    }
    void WaitIn(QEventLoop* loop) { loop_ = loop; }
    void EndWait() {
        if (loop_ != nullptr) {
            loop_->quit();
        }
    }

  protected:
    bool eventFilter(QObject* /*target*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
                moved_ = true;
                Update();
                break;
            case QEvent::Expose:
                Update();
                break;
            case QEvent::Hide:
            case QEvent::Close:
                EndWait();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    PlatformWindow* window_;
    QWindow* native_;
    QEventLoop* loop_ = nullptr;
    bool moved_ = false;
};

}  // namespace

// Showing is asynchronous under a window manager, which frames and places the window
// afterwards; showing waits, a bounded time, for that, so that the first sizes measured
// are those of the placed window.
void WaitUntilPlaced(PlatformWindow* window) {
    QWindow* native = window->widget->windowHandle();
    if (native == nullptr) {
        return;
    }
    if (window->placement.watcher == nullptr) {
        window->placement.watcher = new PlacementWatcher(window, native);
    }
    const QPointer<PlacementWatcher> watcher =
        static_cast<PlacementWatcher*>(window->placement.watcher);
    watcher->Update();
    if (window->placement.placed || !native->isVisible()) {
        return;
    }
    QEventLoop loop;
    watcher->WaitIn(&loop);
    QObject::connect(watcher, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kShowTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (watcher != nullptr) {
        watcher->WaitIn(nullptr);
    }
}

void ReadClientRect(WindowHandle window, Rect* rect) {
    *rect = {0, 0, 0, 0};
    if (!IsLiveWindow(window)) {
        return;
    }
    SyncBackingSize(window);
    rect->right = ClientDeviceSize(window).width();
    rect->bottom = ClientDeviceSize(window).height();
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
    // A native window grows no larger than its screen's work area, frame included (its
    // largest tracking size), so that its caption and its buttons stay within reach; the
    // core then measures what it got.
    const QScreen* screen = window->widget->screen();
    const QSize most = screen != nullptr ? screen->availableGeometry().size() : QSize();
    int outerWidth = ToLogical(width, ratio);
    int outerHeight = ToLogical(height, ratio);
    if (most.isValid()) {
        outerWidth = std::min(outerWidth, most.width());
        outerHeight = std::min(outerHeight, most.height());
    }
    const int inner = outerWidth - frame.left() - frame.right();
    const int innerHeight = outerHeight - frame.top() - frame.bottom();
    const QSize size(std::max(inner, 0), std::max(innerHeight, 0));
    if (window->widget->isVisible() && !window->placement.placed) {
        window->placement.pendingSize = size;  // applied once the window manager has placed it
        return 1;
    }
    window->widget->resize(size);
    return 1;
}

void ForgetPlacement(PlatformWindow* window) {
    window->placement = Placement{};
}
