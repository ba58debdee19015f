#include "queue/path_split.h"

#include <cstring>

#include "errors/text.h"
#include "platform/platform.h"

namespace {

// Bytes of the character at `at`. Only the double-byte pages have characters whose later
// bytes can look like a separator or a dot; in UTF-8 every byte of a multibyte character
// is above 0x7F, and in a single-byte page every byte is a character.
size_t CharLength(const char* at, int codePage) {
    if (IsLeadByte(codePage, static_cast<unsigned char>(at[0])) && at[1] != '\0') {
        return 2;
    }
    return 1;
}

bool IsSeparator(char c, PathSyntax syntax) {
    return c == '/' || (syntax == PathSyntax::Windows && c == '\\');
}

// false when the part had to be cut.
bool CopyPart(char* dest, const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    const bool fits = length <= kPathSize - 1;
    if (!fits) {
        length = CharBoundary(begin, kPathSize - 1);
    }
    std::memcpy(dest, begin, length);
    dest[length] = '\0';
    return fits;
}

}  // namespace

bool SplitPath(const char* path, PathParts* parts) {
    const int codePage = ActiveCodePage();
    const PathSyntax syntax = ActivePathSyntax();
    const char* end = path + std::strlen(path);

    const char* afterDrive = path;
    if (syntax == PathSyntax::Windows && path[0] != '\0') {
        const char* second = path + CharLength(path, codePage);
        if (*second == ':') {
            afterDrive = second + 1;
        }
    }

    // One pass over the characters: the last separator, and the last dot behind it.
    const char* afterDirectory = afterDrive;
    const char* dot = nullptr;
    for (const char* at = afterDrive; *at != '\0'; at += CharLength(at, codePage)) {
        if (IsSeparator(*at, syntax)) {
            afterDirectory = at + 1;
            dot = nullptr;
        } else if (*at == '.') {
            dot = at;
        }
    }
    const char* extension = dot != nullptr ? dot : end;

    bool whole = CopyPart(parts->drive, path, afterDrive);
    whole = CopyPart(parts->directory, afterDrive, afterDirectory) && whole;
    whole = CopyPart(parts->baseName, afterDirectory, extension) && whole;
    return CopyPart(parts->extension, extension, end) && whole;
}
