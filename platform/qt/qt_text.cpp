#include "platform/qt/qt_text.h"

#include <cstring>

void CopyCutUtf8(char* buffer, size_t size, QByteArrayView text) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    size_t length = static_cast<size_t>(text.size());
    if (length > size - 1) {
        length = size - 1;
        // Back over the continuation bytes of the character the cut would split, to its lead
        // byte; a character has at most three of them.
        for (int back = 0;
             back < 3 && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80;
             ++back) {
            --length;
        }
        if ((static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            length = size - 1;  // no character ends near the cut: bytes that are not UTF-8
        }
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
