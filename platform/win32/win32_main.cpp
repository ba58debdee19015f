// The viewer's process on Windows: the system starts it at WinMain, which hands over to
// the program's ViewerMain. The program reads no command line.
#include <fcntl.h>
#include <windows.h>

#include <cstdlib>

#include "platform/win32/crash_guard.h"
#include "port/file_system.h"
#include "port/platform_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
    InstallCrashGuard();
    // Whatever the C runtime opens is binary: no 0A becomes 0D 0A, no 1A ends a read.
    _fmode = _O_BINARY;
    IgnoreFileSizeSignal();
    return ViewerMain(instance, previousInstance, commandLine, showCommand);
}
