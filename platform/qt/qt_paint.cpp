// The paint cycle: what is invalid waits for one paint message, which erases it black and
// lets the procedure draw; drawn areas are then presented by the client widget. A frame
// of the client widget never goes before the paint message that waits: it sends it first,
// so that a resize shows the new size painted, not its erased background.
#include "platform/qt/qt_paint.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"

QEvent::Type PaintRequestEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void InvalidateClient(PlatformWindow* window, const QRegion& area, bool erase) {
    if (window->destroyed || window->client == nullptr) {
        return;
    }
    const QRegion inside = area & window->paint.backing.rect();
    if (inside.isEmpty()) {
        return;
    }
    window->paint.invalid += inside;
    window->paint.erasePending = window->paint.erasePending || erase;
    if (!window->paint.paintPosted) {
        window->paint.paintPosted = true;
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
    if (size == window->paint.clientSize) {
        return;
    }
    // The new image starts as the old picture, so that until the paint message has drawn
    // the new size, the frame shows what was there; only what is new is black.
    const QImage& old = window->paint.backing;
    QImage next;
    if (!size.isEmpty()) {
        next = QImage(size, QImage::Format_RGB32);
        if (next.isNull()) {
            return;  // no memory for the new size: keep the old image
        }
        next.fill(Qt::black);
    }
    QRect kept;
    if (!old.isNull() && !next.isNull()) {
        kept =
            QRect(0, 0, std::min(old.width(), next.width()), std::min(old.height(), next.height()));
        for (int y = 0; y < kept.height(); ++y) {
            std::memcpy(next.scanLine(y), old.constScanLine(y),
                        static_cast<size_t>(kept.width()) * 4);
        }
    }
    // Redraw classes repaint everything after a change of their dimension; others repaint
    // only the uncovered strips.
    const bool widthChanged = size.width() != window->paint.clientSize.width();
    const bool heightChanged = size.height() != window->paint.clientSize.height();
    const bool redrawAll =
        (widthChanged && (window->classStyle & ClassStyle::HorizontalRedraw) != 0) ||
        (heightChanged && (window->classStyle & ClassStyle::VerticalRedraw) != 0);
    QRegion uncovered(QRect(QPoint(0, 0), size));
    if (!redrawAll) {
        uncovered -= kept;
    }
    window->paint.backing = next;
    window->paint.clientSize = size;
    window->paint.invalid &= QRect(QPoint(0, 0), size);
    InvalidateClient(window, uncovered, true);
}

void DeliverPendingPaint(PlatformWindow* window) {
    window->paint.paintPosted = false;
    if (!IsLiveWindow(window) || window->paint.invalid.isEmpty()) {
        return;
    }
    window->paint.paintTaken = false;
    const QRegion asked = window->paint.invalid;
    SendToWindow(window, Message::Paint, 0, 0);
    if (!window->paint.paintTaken && !window->destroyed) {
        // A procedure that does not paint gets no second request for the same area.
        window->paint.invalid -= asked;
        if (window->paint.invalid.isEmpty()) {
            window->paint.erasePending = false;
        }
    }
}

namespace {

QRect LogicalArea(const PlatformWindow* window, const QRect& area) {
    const double ratio = DevicePixelRatio(window);
    return QRectF(area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio)
        .toAlignedRect();
}

}  // namespace

void PresentClient(PlatformWindow* window, const QRect& area) {
    if (window->destroyed || window->client == nullptr || area.isEmpty()) {
        return;
    }
    if (window->paint.inFrame) {
        // The frame being made shows it, or the next one, once the paint is done.
        window->paint.drawnInFrame += LogicalArea(window, area);
        return;
    }
    window->client->update(LogicalArea(window, area));
}

void PaintBeforeFrame(PlatformWindow* window, const QRegion& frame) {
    if (window->paint.inFrame || window->paint.invalid.isEmpty()) {
        return;
    }
    window->paint.inFrame = true;
    window->paint.drawnInFrame = QRegion();
    DeliverPendingPaint(window);
    window->paint.inFrame = false;
    const QRegion later = window->paint.drawnInFrame - frame;
    window->paint.drawnInFrame = QRegion();
    if (!later.isEmpty() && IsLiveWindow(window)) {
        window->client->update(later);
    }
}

void BeginWindowPaint(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    window->paint.paintTaken = true;
    window->paint.painting = window->paint.invalid;
    window->paint.invalid = QRegion();
    if (window->paint.erasePending) {
        window->paint.erasePending = false;
        SendToWindow(window, Message::EraseBackground,
                     reinterpret_cast<uintptr_t>(&window->context), 0);
    }
}

void EndWindowPaint(WindowHandle window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    PresentClient(window, window->paint.painting.boundingRect());
    window->paint.painting = QRegion();
}

const QImage& BackingImage(const PlatformWindow* window) {
    return window->paint.backing;
}

QImage* DrawingTarget(PlatformWindow* window) {
    return window->paint.backing.isNull() ? nullptr : &window->paint.backing;
}

QSize ClientDeviceSize(const PlatformWindow* window) {
    return window->paint.clientSize;
}

const QRegion& PaintingArea(const PlatformWindow* window) {
    return window->paint.painting;
}

void ForgetPaintState(PlatformWindow* window) {
    window->paint = PaintState{};
    window->paint.clientSize = QSize(0, 0);
}
