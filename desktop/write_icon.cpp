// Writes the program's icon resource as the PNG file the desktop entry names, so that the
// desktop shows the same picture as the window.
#include <cstdio>

#include "platform/qt/qt_icon.h"
#include "resources/icon_resource.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_icon OUTPUT.png\n", stderr);
        return 2;
    }
    if (!IconImage(FirstIco).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "write_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
