// A reference between the floor and the viewer: a plain Qt window with the viewer's menu
// bar (its Japanese texts need a font of their own) over a black area, and nothing else.
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>

#include <vector>

#include "bench/startup/first_frame.h"
#include "resources/menu_resource.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReportFirstFrame(app);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(&window);
    std::vector<QMenu*> open;
    for (int i = 0; i < FirstMenu.count; ++i) {
        const MenuEntry& entry = FirstMenu.entries[i];
        const QString text = QString::fromUtf8(entry.text);
        if (entry.kind == MenuEntryKind::Popup) {
            open.push_back(open.empty() ? bar->addMenu(text) : open.back()->addMenu(text));
        } else if (entry.kind == MenuEntryKind::PopupEnd) {
            open.pop_back();
        } else if (entry.kind == MenuEntryKind::Command) {
            open.empty() ? bar->addAction(text) : open.back()->addAction(text);
        } else {
            open.empty() ? bar->addSeparator() : open.back()->addSeparator();
        }
    }
    layout->setMenuBar(bar);
    auto* area = new QWidget(&window);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::black);
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    layout->addWidget(area);
    window.resize(640, 499);
    window.show();
    return app.exec();
}
