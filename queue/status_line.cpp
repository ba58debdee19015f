#include "queue/status_line.h"

#include <cstring>

#include "port/platform.h"
#include "queue/path_split.h"
#include "text/bounded_text.h"

namespace {

constexpr size_t kCutMarkLength = sizeof kCutMark - 1;

// Bytes of the character at `at`, of which `left` bytes remain. In UTF-8 a lead byte
// without its continuation bytes counts alone, so that bytes that are not UTF-8 still step;
// in a double-byte page a lead byte takes the byte after it; other pages have one byte a
// character.
size_t CharLength(const unsigned char* at, size_t left, int codePage) {
    if (IsLeadByte(codePage, at[0])) {
        return left >= 2 ? 2 : 1;
    }
    if (codePage != kCodePageUtf8) {
        return 1;
    }
    const unsigned char c = at[0];
    const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
    if (length > left) {
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

// The largest length not above `limit` at which text[0, length) ends on a whole character;
// and the smallest position not before `from` at which a character of text[0, length)
// begins. Both walk from the start, since in code page 932 only that tells a trail byte
// from a lead byte.
size_t WholeUpTo(const char* text, size_t length, size_t limit, int codePage) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < length) {
        const size_t next = at + CharLength(bytes + at, length - at, codePage);
        if (next > limit) {
            break;
        }
        at = next;
    }
    return at;
}

size_t StartFrom(const char* text, size_t length, size_t from, int codePage) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < from && at < length) {
        at += CharLength(bytes + at, length - at, codePage);
    }
    return at;
}

// Writes at most `room` bytes of text[0, length) at `out`: its beginning and its end around
// the mark, the beginning taking the larger half. Returns the end of what it wrote.
char* CutInTheMiddle(char* out, const char* text, size_t length, size_t room, int codePage) {
    const size_t keep = room - kCutMarkLength;
    const size_t head = WholeUpTo(text, length, keep - keep / 2, codePage);
    const size_t tail = StartFrom(text, length, length - (keep - head), codePage);
    std::memcpy(out, text, head);
    out += head;
    std::memcpy(out, kCutMark, kCutMarkLength);
    out += kCutMarkLength;
    std::memcpy(out, text + tail, length - tail);
    return out + (length - tail);
}

}  // namespace

void FormatPathLine(char* dest, size_t size, const char* before, const char* path,
                    const char* after) {
    if (size == 0) {
        return;
    }
    const size_t beforeLength = std::strlen(before);
    const size_t pathLength = std::strlen(path);
    const size_t afterLength = std::strlen(after);
    if (beforeLength + pathLength + afterLength <= size - 1 ||
        beforeLength + afterLength + kCutMarkLength >= size - 1) {
        CopyText(dest, size, before);
        AppendText(dest, size, path);
        AppendText(dest, size, after);
        return;
    }
    const int codePage = ActiveCodePage();
    const size_t room = size - 1 - beforeLength - afterLength;
    const size_t folder = FolderLength(path);
    const size_t nameLength = pathLength - folder;
    // What is written is at most before + room + after, which is what dest holds.
    std::memcpy(dest, before, beforeLength);
    char* out = dest + beforeLength;
    if (nameLength + kCutMarkLength <= room) {
        // The folder's two ends around the mark, then the whole name.
        out = CutInTheMiddle(out, path, folder, room - nameLength, codePage);
        std::memcpy(out, path + folder, nameLength);
        out += nameLength;
    } else {
        out = CutInTheMiddle(out, path + folder, nameLength, room, codePage);
    }
    std::memcpy(out, after, afterLength + 1);
}
