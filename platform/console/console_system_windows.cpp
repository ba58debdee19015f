// The console platform's texts and paths on Windows: the ANSI code page that the A calls
// take, and Windows' path syntax (drives, '\\' and '/').
#include <windows.h>

#include "port/platform.h"

int ActiveCodePage() {
    return static_cast<int>(GetACP());
}

PathSyntax ActivePathSyntax() {
    return PathSyntax::Windows;
}
