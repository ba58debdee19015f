// A process that dies in the middle of a save: it opens the output, writes part of the
// picture, and is ended from outside (TerminateProcess on itself, as the task manager or a
// job object ends a process), so nothing of its own runs after the write.
//
//   save_then_die.exe PATH
#include <windows.h>

#include "port/file_system.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    static OutputFile out;
    static const char part[] = "BM part of a picture";
    if (!OpenOutput(out, argv[1]) || !WriteOutput(out, part, sizeof part) || !FlushOutput(out)) {
        return 1;
    }
    TerminateProcess(GetCurrentProcess(), 9);
    return 0;
}
