#include "queue/save_names.h"

#include "errors/text.h"
#include "queue/path_split.h"
#include "surface/surface.h"

void MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames, int32_t index) {
    PathParts location;
    SplitPath(dest, &location);
    FormatText(dest, kPathSize, "%s%s", location.drive, location.directory);

    PathParts source;
    SplitPath(src, &source);
    // The location is both the first argument and the destination; formatting a buffer
    // into itself is undefined, so the name is made apart and copied back.
    char name[kPathSize];
    if (frames == 1) {
        FormatText(name, sizeof name, "%s%s%s", dest, source.baseName, ext);
    } else if (frames < 10) {
        FormatText(name, sizeof name, "%s%s_%d%s", dest, source.baseName, index, ext);
    } else if (frames < 100) {
        FormatText(name, sizeof name, "%s%s_%02d%s", dest, source.baseName, index, ext);
    } else if (frames < 1000) {
        FormatText(name, sizeof name, "%s%s_%03d%s", dest, source.baseName, index, ext);
    } else {
        FormatText(name, sizeof name, "%s%s_%d%s", dest, source.baseName, index, ext);
    }
    CopyText(dest, kPathSize, name);
}
