#include "queue/save_names.h"

#include "errors/text.h"
#include "platform/platform.h"
#include "queue/path_split.h"
#include "surface/surface.h"

void ProgramDirectory(char* dest) {
    char program[kPathSize];
    ProgramFilePath(program, sizeof program);
    program[sizeof program - 1] = '\0';
    PathParts parts;
    SplitPath(program, &parts);
    FormatText(dest, kPathSize, "%s%s", parts.drive, parts.directory);
}

void MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames, int32_t index) {
    PathParts location;
    SplitPath(dest, &location);
    FormatText(dest, kPathSize, "%s%s", location.drive, location.directory);

    PathParts source;
    SplitPath(src, &source);
    // Each form is written over the location just made, which is both its first argument
    // and its destination: format into a buffer of its own, then copy.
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
