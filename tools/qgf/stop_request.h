// Interruption (Ctrl-C, a hang-up, a termination request): the first ends a run between two
// files, so that no conversion is cut off and no temporary file is left behind; a second
// ends it at once.
#pragma once

#include <signal.h>

// From now on every interruption is counted, and none ends the process by itself.
void InstallStopHandlers();

// The signal that first asked to stop, or 0.
int StopSignal();

// How many interruptions came so far.
int StopRequests();

// The interruptions, for a mask that holds them back.
sigset_t StopSignals();
