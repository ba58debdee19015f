// Modal message boxes.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "platform/platform.h"
#include "platform/qt/qt_message_queue.h"
#include "platform/qt/qt_window.h"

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
    ModalScope modal;
    box.exec();
}
