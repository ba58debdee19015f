// Splitting a path into drive, directory, base name and extension, character by character
// in the active code page, so that the second byte of a double-byte character (0x5C in many
// kanji of code page 932) is never taken for a separator or a dot.
#pragma once

#include <cstddef>

inline constexpr size_t kPathPartSize = 260;  // a longer part is cut, at a character boundary

struct PathParts {
    char drive[kPathPartSize];      // "D:" when the second character is a colon, else empty
    char directory[kPathPartSize];  // up to and including the last '\' or '/'
    char baseName[kPathPartSize];
    char extension[kPathPartSize];  // from the last '.' behind the directory, dot included
};

void SplitPath(const char* path, PathParts* parts);
