/*
 * Keeps the dropped paths in one heap object that the handle points to, from MakeDrop, which gives
 * null when memory runs out, until ReleaseDrop.
 */
#include "platform/qt/qt_drop.h"

#include <new>
#include <utility>

#include "platform/qt/qt_text.h"

DropHandle MakeDrop(std::vector<std::string> paths) {
    return new (std::nothrow) PlatformDrop{std::move(paths)};
}

uint32_t DropFileCount(DropHandle drop) {
    return drop == nullptr ? 0 : static_cast<uint32_t>(drop->paths.size());
}

// Returns the path's whole length even when the buffer is null or too short, so a caller can ask
// for the length first.
uint32_t DropFilePath(DropHandle drop, uint32_t index, char* buffer, uint32_t size) {
    if (drop == nullptr || index >= drop->paths.size()) {
        if (buffer != nullptr && size != 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    if (buffer != nullptr && size != 0) {
        CopyCutUtf8(buffer, size, drop->paths[index]);
    }
    const size_t length = drop->paths[index].size();
    return length < UINT32_MAX ? static_cast<uint32_t>(length) : UINT32_MAX;
}

void ReleaseDrop(DropHandle drop) {
    delete drop;
}
