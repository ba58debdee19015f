// Interruption on Windows: Ctrl-C and Ctrl-Break in the console, its closing, the end of
// the session. The console calls the handler on a thread of its own; the first request ends
// the run between two files, a second ends it at once (tools/qgf/windows/workers_windows.h).
#pragma once

// From now on every interruption is counted, and none ends the process by itself.
void InstallConsoleStop();

// How many interruptions came so far.
int StopRequests();

// Signalled at each interruption, for a wait that should end with it.
void* StopEvent();
