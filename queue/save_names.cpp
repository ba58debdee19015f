#include "queue/save_names.h"

#include <algorithm>
#include <cstring>

#include "errors/text.h"
#include "queue/path_split.h"
#include "surface/surface.h"

namespace {

// The frame number as the frame count asks for it: none for one frame, otherwise padded
// to the count's width (but for 1000 frames and more).
void FormatFrameNumber(char* dest, size_t size, int32_t frames, int32_t index) {
    // Index 7 gives "_7" of 9 frames, "_07" of 12, "_007" of 120 and "_7" again of 1200.
    if (frames == 1) {
        dest[0] = '\0';
    } else if (frames < 10) {
        FormatText(dest, size, "_%d", index);
    } else if (frames < 100) {
        FormatText(dest, size, "_%02d", index);
    } else if (frames < 1000) {
        FormatText(dest, size, "_%03d", index);
    } else {
        FormatText(dest, size, "_%d", index);
    }
}

}  // namespace

void MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames, int32_t index) {
    PathParts location;
    SplitPath(dest, &location);
    PathParts source;
    SplitPath(src, &source);

    char suffix[kPathSize];
    FormatFrameNumber(suffix, sizeof suffix, frames, index);
    AppendText(suffix, sizeof suffix, ext);

    // The location and the suffix stay whole when they fit; a name too long for the path
    // buffer loses the end of its base name, so that it keeps its folder, its frame number
    // and its extension.
    char name[kPathSize];
    FormatText(name, sizeof name, "%s%s", location.drive, location.directory);
    const size_t used = std::strlen(name) + std::strlen(suffix);
    const size_t room = used < kPathSize - 1 ? kPathSize - 1 - used : 0;
    source.baseName[CharBoundary(source.baseName, std::min(room, std::strlen(source.baseName)))] =
        '\0';
    AppendText(name, sizeof name, source.baseName);
    AppendText(name, sizeof name, suffix);
    CopyText(dest, kPathSize, name);
}
