/*
 * Turns Qt's events on a main window into messages for its procedure and paints the client area
 * from the backing image. Key presses are caught by a filter on the application before a widget
 * sees them; mouse presses and file drops arrive at the widgets' own handlers, and all of these
 * are queued with PostToQueue. A close is sent at once instead. The widgets share one
 * PlatformWindow, whose destroyed flag is checked before a message goes out, because Qt deletes
 * the widgets only some time after DestroyMainWindow has run.
 */
#include "platform/qt/qt_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/qt/qt_drop.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_paint.h"
#include "port/messages.h"

namespace {

bool HasLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

// Buttons and modifiers as they stand with the event. On a press, buttons() already includes the
// button going down, so a left press with Shift held gives LeftButton and Shift together.
uint32_t HeldMouseKeys(const QMouseEvent* event) {
    uint32_t keys = 0;
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    keys |= buttons.testFlag(Qt::LeftButton) ? MouseKey::LeftButton : 0;
    keys |= buttons.testFlag(Qt::RightButton) ? MouseKey::RightButton : 0;
    keys |= buttons.testFlag(Qt::MiddleButton) ? MouseKey::MiddleButton : 0;
    keys |= modifiers.testFlag(Qt::ShiftModifier) ? MouseKey::Shift : 0;
    keys |= modifiers.testFlag(Qt::ControlModifier) ? MouseKey::Control : 0;
    return keys;
}

class KeyForwarder : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true ends Qt's handling, so a forwarded key reaches no widget and is posted once;
    // false lets it go its usual way. Targets that are not widgets, or whose top-level window is
    // not a MainWidget, such as a dialog, keep their keys.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || QApplication::activePopupWidget() != nullptr) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(target);
        auto* main = widget == nullptr ? nullptr : dynamic_cast<MainWidget*>(widget->window());
        if (main == nullptr || main->platformWindow()->destroyed) {
            return false;
        }
        PlatformWindow* window = main->platformWindow();
        if (MenuBarHasKeyboard(window)) {
            return false;  // marked by Alt or F10: the keys are the menus', as natively
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers().testFlag(Qt::AltModifier);
        // Repeat count 1; bit 29 says Alt is held, bit 30 that the key was already down.
        intptr_t lParam = 1;
        // A repeating key with Alt held gives 0x60000001.
        lParam |= alt ? intptr_t{1} << 29 : 0;
        lParam |= key->isAutoRepeat() ? intptr_t{1} << 30 : 0;
        // Keys without text, such as the arrows, post character 0. Going through UCS-4 keeps a
        // character outside the BMP whole instead of posting half a surrogate pair.
        const QString text = key->text();
        const char32_t character = text.isEmpty() ? 0 : text.toUcs4().value(0);
        // F10 is the system's key too: it activates the menu bar on the native platform.
        const bool system = alt || key->key() == Qt::Key_F10;
        PostToQueue(window, system ? Message::SystemKeyDown : Message::KeyDown,
                    VirtualKeyFor(key->key(), key->modifiers()), lParam, character);
        if (widget != window->client && window->client != nullptr) {
            // Out of the menu bar's keyboard mode, so that the next key is not the menu's.
            window->client->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
};

}  // namespace

MainWidget::MainWidget(PlatformWindow* window) : window_(window) {}

void MainWidget::closeEvent(QCloseEvent* event) {
    // The procedure decides; its default processing destroys the window. While a modal
    // dialog or box runs on the procedure's behalf, the window stays.
    event->ignore();
    // The procedure may destroy the window in this call; DestroyMainWindow deletes this widget
    // with deleteLater, so it outlives the handler.
    if (!window_->destroyed && !InModalLoop()) {
        SendToWindow(window_, Message::Close, 0, 0);
    }
}

void MainWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (HasLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (HasLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

// A mixed drop keeps its local files and leaves out the other URLs. The drop is accepted only once
// its message is queued.
void MainWidget::dropEvent(QDropEvent* event) {
    if (window_->destroyed || event->mimeData() == nullptr) {
        return;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    if (paths.empty()) {
        return;
    }
    DropHandle drop = MakeDrop(std::move(paths));
    if (drop == nullptr) {
        return;
    }
    PostToQueue(window_, Message::DropFiles, reinterpret_cast<uintptr_t>(drop), 0);
    event->acceptProposedAction();
}

ClientWidget::ClientWidget(PlatformWindow* window, QWidget* parent)
    : QWidget(parent), window_(window) {
    // Qt then does not clear the area before a paint, so paintEvent has to cover all of it itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool ClientWidget::event(QEvent* event) {
    if (event->type() == PaintRequestEvent()) {
        DeliverPendingPaint(window_);
        return true;
    }
    // A move to another screen can change the pixel ratio while the logical size stays, so no
    // resize event need follow. The event still goes on to QWidget.
    if (event->type() == QEvent::ScreenChangeInternal) {
        SyncBackingSize(window_);
    }
    return QWidget::event(event);
}

void ClientWidget::paintEvent(QPaintEvent* event) {
    SyncBackingSize(window_);
    PaintBeforeFrame(window_, event->region());
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    const QImage& backing = BackingImage(window_);
    // In logical units: a backing 1500 pixels wide at ratio 1.5 spans 1000. A null image gives an
    // empty rectangle, so the whole widget is filled black below.
    const QRectF shown(0, 0, backing.width() / ratio, backing.height() / ratio);
    if (!backing.isNull()) {
        // The target's device size equals the image's: one image pixel per device pixel.
        painter.drawImage(shown, backing);
    }
    // A rounding sliver beyond the image is the background.
    const QRegion rest = QRegion(rect()) - shown.toAlignedRect();
    for (const QRect& r : rest) {
        painter.fillRect(r, Qt::black);
    }
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SyncBackingSize(window_);
}

void ClientWidget::mousePressEvent(QMouseEvent* event) {
    PostMouse(event, false);
}

void ClientWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A class without double clicks gets the second press as a plain press.
    PostMouse(event, (window_->classStyle & ClassStyle::DoubleClicks) != 0);
}

// Buttons other than left and right return before the focus moves.
void ClientWidget::PostMouse(QMouseEvent* event, bool doubleClick) {
    uint32_t message = 0;
    if (event->button() == Qt::LeftButton) {
        message = doubleClick ? Message::LeftButtonDoubleClick : Message::LeftButtonDown;
    } else if (event->button() == Qt::RightButton) {
        message = doubleClick ? Message::RightButtonDoubleClick : Message::RightButtonDown;
    } else {
        return;
    }
    // DestroyMainWindow has already dropped this window's queued messages; a later one would stay
    // behind for a dead window.
    if (window_->destroyed) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const double ratio = devicePixelRatioF();
    // From logical to device pixels, cut to whole ones: 100.4 at ratio 1.5 becomes 150. With y at
    // 30 the packed value is 30 * 65536 + 150 = 1966230.
    const auto x = static_cast<uint32_t>(static_cast<int>(event->position().x() * ratio));
    const auto y = static_cast<uint32_t>(static_cast<int>(event->position().y() * ratio));
    const intptr_t lParam = static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
    PostToQueue(window_, message, HeldMouseKeys(event), lParam);
}

void ForwardKeysOfMainWindows() {
    // The application owns the filter and deletes it; the QPointer then reads null, so a later
    // application gets a new one.
    static QPointer<QObject> forwarder;
    if (forwarder == nullptr && qApp != nullptr) {
        forwarder = new KeyForwarder(qApp);
        qApp->installEventFilter(forwarder);
    }
}
