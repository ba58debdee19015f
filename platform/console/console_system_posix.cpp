// The console platform's texts and paths on POSIX systems: UTF-8, and only '/' separates.
#include "port/platform.h"

int ActiveCodePage() {
    return kCodePageUtf8;
}

PathSyntax ActivePathSyntax() {
    return PathSyntax::Posix;
}
