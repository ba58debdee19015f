// Splitting a path into drive, directory, base name and extension by the platform's own
// path syntax (only '/' on POSIX systems; drives, '\' and '/' on Windows), character by
// character in the active code page, so that the second byte of a double-byte character
// (0x5C in many kanji of code page 932) is never taken for a separator or a dot.
#pragma once

#include <cstddef>

#include "surface/surface.h"

// Room for a whole path in every part, so that no part of a path from a path buffer is ever
// cut: a cut directory would put a save beside the wrong folder, under a wrong name.
struct PathParts {
    char drive[kPathSize];      // "D:" on Windows when the second character is a colon
    char directory[kPathSize];  // up to and including the last separator
    char baseName[kPathSize];
    char extension[kPathSize];  // from the last '.' behind the directory, dot included
};

// Bytes of the path's drive and directory, up to and including its last separator: where
// its file name begins.
size_t FolderLength(const char* path);

// false when a part of the path does not fit its buffer (only a path longer than a path
// buffer, from outside the viewer, can have one); that part is then cut at a character
// boundary and must not be used to name a file.
[[nodiscard]] bool SplitPath(const char* path, PathParts* parts);
