// A worker's tie to the process that started it. The worker ends as soon as that process is
// gone, however it went (killed, crashed, or ended by a reader of its messages that went
// away), and takes its unfinished files with it: nobody is left to remove them, and no
// conversion is wanted any more.
#pragma once

#include <sys/types.h>

#include "tools/qgf/job_plan.h"

// First thing in a new worker started by `parent`. Ends at once when `parent` is gone
// already. Also makes a write to a closed pipe a failed write instead of the end: the
// worker's messages then fail quietly, and standard output ends the worker itself
// (WriteToStandardOutput) once nothing is left behind.
void BeginWorkerLife(pid_t parent);

// The job the worker now starts on, so that its files can be found if it has to end.
void WorkOn(const Job& job);
