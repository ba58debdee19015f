// A path split the way the viewer's save names split it: drive, directory, base name and
// extension, scanned character by character in the active code page.
#pragma once

#include <string>

// Each part holds at most this many bytes; a longer part is cut at a character boundary.
inline constexpr size_t kPathPartMax = 259;

struct PathParts {
    std::string drive;      // "X:" when the second character is a colon, else empty
    std::string directory;  // up to and including the last '/' or '\'
    std::string base;       // between the directory and the extension
    std::string extension;  // from the last '.' behind the directory, the dot included
};

PathParts SplitPath(const char* path);
