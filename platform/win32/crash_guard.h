// A crash must end the process with a failure. Wine's message dispatch catches an access
// violation in a window procedure (inside WM_PAINT, say) and goes on, and a program that
// then closes normally ends with 0, as if nothing had happened; a crash dialog would wait
// for someone to close it. The guard ends the process at once with exit code 3, the code
// of abort(), after one line on standard error.
#pragma once

// Installs the guard for the whole process: a first-chance handler for faults in the
// program's own code (whatever the system would do with them later) and the last-chance
// filter for every other exception nobody handles.
void InstallCrashGuard();
