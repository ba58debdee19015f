// Interruption (Ctrl-C, a hang-up, a termination request) ends a run between two files,
// so that no conversion is cut off and no temporary file is left behind.
#pragma once

// With `onlyOnce`, a second interruption ends the process at once, as it would without
// the handlers; without, every one only asks again.
void InstallStopHandlers(bool onlyOnce);

// The signal that asked to stop, or 0.
int StopSignal();
