/*
 * Builds a save name from the folder of dest, the base name of src, a frame number and the
 * extension. ComposeSaveName writes the text and returns the length it needs. MakeSaveName
 * replaces dest only when that length fits, and otherwise leaves it as it was.
 */
#include "save/save_names.h"

#include <cstring>

#include "queue/path_split.h"
#include "surface/surface.h"
#include "text/bounded_text.h"

namespace {

// The frame number as the frame count asks for it: none for one frame, otherwise padded
// to the count's width (but for 1000 frames and more).
void FormatFrameNumber(char* dest, size_t size, int32_t frames, int32_t index) {
    if (frames == 1) {
        dest[0] = '\0';
    } else if (frames < 10) {
        FormatText(dest, size, "_%d", index);
    } else if (frames < 100) {
        // Frame 3 of 12 gives "_03".
        FormatText(dest, size, "_%02d", index);
    } else if (frames < 1000) {
        FormatText(dest, size, "_%03d", index);
    } else {
        FormatText(dest, size, "_%d", index);
    }
}

}  // namespace

size_t ComposeSaveName(char* text, size_t size, const char* dest, const char* src, const char* ext,
                       int32_t frames, int32_t index) {
    PathParts location;
    PathParts source;
    if (!SplitPath(dest, &location) || !SplitPath(src, &source)) {
        CopyText(text, size, "");
        // Larger than the limit MakeSaveName compares with, so it returns 0.
        return SIZE_MAX;
    }
    char number[16];
    FormatFrameNumber(number, sizeof number, frames, index);
    FormatText(text, size, "%s%s%s%s%s", location.drive, location.directory, source.baseName,
               number, ext);
    // Summed from the parts, because text may hold a cut name.
    return std::strlen(location.drive) + std::strlen(location.directory) +
           std::strlen(source.baseName) + std::strlen(number) + std::strlen(ext);
}

int MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames, int32_t index) {
    // dest also supplies the folder, so the name is built apart from it.
    char name[kPathSize];
    if (ComposeSaveName(name, sizeof name, dest, src, ext, frames, index) > kPathSize - 1) {
        return 0;
    }
    CopyText(dest, kPathSize, name);
    return 1;
}
