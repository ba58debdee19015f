// What the core asks about the program itself.
#include <unistd.h>

#include "platform/qt/qt_text.h"
#include "port/platform_window.h"

int ActiveCodePage() {
    // Qt and Linux file names speak UTF-8.
    return kCodePageUtf8;
}

PathSyntax ActivePathSyntax() {
    return PathSyntax::Posix;
}

void ProgramFilePath(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        buffer[0] = '\0';
        return;
    }
    CopyCutUtf8(buffer, size, QByteArrayView(path, length));
}
