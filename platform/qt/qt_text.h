// Bytes of Qt's texts into the core's fixed-size buffers.
#pragma once

#include <QByteArrayView>

#include <cstddef>

// Copies the UTF-8 text into the buffer of `size` bytes with its terminator, cut where it
// does not fit at the end of a whole character, so that no buffer ends in half of one.
// Paths and titles on this platform are UTF-8 (ActiveCodePage).
void CopyCutUtf8(char* buffer, size_t size, QByteArrayView text);
