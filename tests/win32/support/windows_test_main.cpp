// The main of every Windows test program: GoogleTest with the crash guard, so that a test
// that crashes fails instead of ending with 0 or waiting in a dialog (Wine's dispatch goes
// on after a fault in a window procedure), and with the C runtime's files and standard
// streams in binary mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>

#include "platform/win32/crash_guard.h"

int main(int argc, char** argv) {
    InstallCrashGuard();
    _fmode = _O_BINARY;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
