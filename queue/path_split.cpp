#include "queue/path_split.h"

#include <cstring>

#include "port/platform.h"
#include "text/bounded_text.h"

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

// Where the path goes on after its drive ("D:" on Windows), if it names one.
const char* AfterDrive(const char* path, int codePage, PathSyntax syntax) {
    if (syntax == PathSyntax::Windows && path[0] != '\0') {
        const char* second = path + CharLength(path, codePage);
        if (*second == ':') {
            return second + 1;
        }
    }
    return path;
}

}  // namespace

size_t FolderLength(const char* path) {
    const int codePage = ActiveCodePage();
    const PathSyntax syntax = ActivePathSyntax();
    const char* afterDrive = AfterDrive(path, codePage, syntax);
    const char* afterDirectory = afterDrive;
    for (const char* at = afterDrive; *at != '\0'; at += CharLength(at, codePage)) {
        if (IsSeparator(*at, syntax)) {
            afterDirectory = at + 1;
        }
    }
    return static_cast<size_t>(afterDirectory - path);
}

bool SplitPath(const char* path, PathParts* parts) {
    const int codePage = ActiveCodePage();
    const PathSyntax syntax = ActivePathSyntax();
    const char* end = path + std::strlen(path);

    const char* afterDrive = AfterDrive(path, codePage, syntax);
    const char* afterDirectory = path + FolderLength(path);
    // The last dot of the name, character by character.
    const char* dot = nullptr;
    for (const char* at = afterDirectory; *at != '\0'; at += CharLength(at, codePage)) {
        if (*at == '.') {
            dot = at;
        }
    }
    const char* extension = dot != nullptr ? dot : end;

    bool whole = CopyPart(parts->drive, path, afterDrive);
    whole = CopyPart(parts->directory, afterDrive, afterDirectory) && whole;
    whole = CopyPart(parts->baseName, afterDirectory, extension) && whole;
    return CopyPart(parts->extension, extension, end) && whole;
}
