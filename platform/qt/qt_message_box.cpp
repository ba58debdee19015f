// Modal message boxes.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include <cstdio>

#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_window_record.h"
#include "port/platform.h"

namespace {

QMessageBox::Icon IconFor(unsigned style) {
    switch (style & 0xF0) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int CaptionWidth(const QWidget* window, const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);  // as most window managers write captions
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // The caption's own width, and the window's icon, its buttons (minimise, maximise,
    // close) and the margins, each about as wide as the title bar is high.
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarButtons * bar;
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No desktop yet (or any more): the message must not be lost.
        std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "",
                     text != nullptr ? text : "");
        return;
    }
    QWidget* parent = OwnerWidget(owner);
    QMessageBox box(IconFor(style), QString::fromUtf8(caption != nullptr ? caption : ""),
                    QString::fromUtf8(text != nullptr ? text : ""), QMessageBox::Ok, parent);
    // A path may hold anything, markup included: it is shown as it stands.
    box.setTextFormat(Qt::PlainText);
    // Qt sizes a box by its text; the window manager writes the caption across it, and a
    // short text would cut the caption. The box's layout gets room for the caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(CaptionWidth(&box, box.windowTitle()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    ModalScope modal;
    box.exec();
}
