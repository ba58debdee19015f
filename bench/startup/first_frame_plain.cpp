// The floor: a plain Qt window of the viewer's size, black, that does nothing else.
#include <QPalette>

#include "bench/startup/first_frame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReportFirstFrame(app);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
