// Splitting a path into drive, directory, base name and extension, character by character
// in the active code page, so that the second byte of a double-byte character (0x5C in many
// kanji of code page 932) is never taken for a separator or a dot.
#pragma once

#include <cstddef>

// Room for a whole path in every part, so that no part of a path from a path buffer is ever
// cut: a cut directory would put a save beside the wrong folder, under a wrong name. A part
// of a longer path (from a command line) is cut at a character boundary.
inline constexpr size_t kPathPartSize = 1040;

struct PathParts {
    char drive[kPathPartSize];      // "D:" when the second character is a colon, else empty
    char directory[kPathPartSize];  // up to and including the last '\' or '/'
    char baseName[kPathPartSize];
    char extension[kPathPartSize];  // from the last '.' behind the directory, dot included
};

void SplitPath(const char* path, PathParts* parts);
