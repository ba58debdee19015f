#include "save/program_directory.h"

#include "port/platform_window.h"
#include "queue/path_split.h"
#include "surface/surface.h"
#include "text/bounded_text.h"

void ProgramDirectory(char* dest) {
    char program[kPathSize];
    ProgramFilePath(program, sizeof program);
    program[sizeof program - 1] = '\0';
    PathParts parts;
    // A path from a path buffer always splits whole.
    static_cast<void>(SplitPath(program, &parts));
    FormatText(dest, kPathSize, "%s%s", parts.drive, parts.directory);
}
