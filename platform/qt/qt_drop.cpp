/*
 * Carries dropped file paths behind a handle, which the receiver counts, reads one by one and then
 * releases.
 */
#include "platform/qt/qt_drop.h"

#include <new>
#include <utility>

#include "platform/qt/qt_text.h"

DropHandle MakeDrop(std::vector<std::string> paths) {
    // Gives null when memory runs out; the functions below accept that as an empty drop.
    return new (std::nothrow) PlatformDrop{std::move(paths)};
}

uint32_t DropFileCount(DropHandle drop) {
    return drop == nullptr ? 0 : static_cast<uint32_t>(drop->paths.size());
}

void DropFilePath(DropHandle drop, uint32_t index, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (drop == nullptr || index >= drop->paths.size()) {
        buffer[0] = '\0';
        return;
    }
    CopyCutUtf8(buffer, size, drop->paths[index]);
}

void ReleaseDrop(DropHandle drop) {
    delete drop;
}
