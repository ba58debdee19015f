/*
 * Splits a path in two scans, the first finding the last separator and the second the last dot
 * behind it, then cuts each part to its limit. Both scans step by whole characters, so a trail
 * byte is never taken for a separator or dot. "C:/a/b.c.qgf" gives "C:", "/a/", "b.c" and ".qgf".
 */
#include "tools/qgf/path_parts.h"

#include <cstring>

#include "errors/text.h"
#include "platform/platform.h"

namespace {

bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes of the character at `text`: in code page 932 a lead byte takes the next byte
// with it, whatever that byte looks like (0x5C, the backslash, is a common second byte).
size_t CharLength(const char* text) {
    const auto c = static_cast<unsigned char>(text[0]);
    // A lead byte right before the terminator counts as one byte, so no scan steps past the end.
    if (ActiveCodePage() == kCodePageShiftJis && IsShiftJisLead(c) && text[1] != '\0') {
        return 2;
    }
    return 1;
}

std::string Part(const char* from, size_t length) {
    char buffer[kPathPartMax + 1];
    const size_t kept = length < kPathPartMax ? length : kPathPartMax;
    std::memcpy(buffer, from, kept);
    buffer[kept] = '\0';
    // The byte limit can fall inside a two-byte character, so the end moves to the boundary
    // CharBoundary reports.
    buffer[CharBoundary(buffer, kept)] = '\0';
    return buffer;
}

}  // namespace

PathParts SplitPath(const char* path) {
    PathParts parts;
    const char* rest = path;
    if (path[0] != '\0') {
        const size_t first = CharLength(path);
        if (path[first] == ':') {
            parts.drive = Part(path, first + 1);
            rest = path + first + 1;
        }
    }
    const char* nameStart = rest;
    for (const char* at = rest; *at != '\0'; at += CharLength(at)) {
        if (*at == '/' || *at == '\\') {
            nameStart = at + 1;
        }
    }
    const char* dot = nullptr;
    const char* end = nameStart;
    for (; *end != '\0'; end += CharLength(end)) {
        if (*end == '.') {
            dot = end;
        }
    }
    // Without a dot the base runs to the end and the extension is empty.
    const char* baseEnd = dot != nullptr ? dot : end;
    parts.directory = Part(rest, static_cast<size_t>(nameStart - rest));
    parts.base = Part(nameStart, static_cast<size_t>(baseEnd - nameStart));
    parts.extension = Part(baseEnd, static_cast<size_t>(end - baseEnd));
    return parts;
}
