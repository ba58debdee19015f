// What a worker that dies part way leaves behind, and how it is found: the writer's
// temporary file beside the output it was saving (".aqview-PID-XXXXXX.tmp") and qgf's own
// copies of standard input and output in the temporary folder ("qgf-input-PID-XXXXXX",
// "qgf-output-PID-XXXXXX"). Each name carries the pid of the process that made it, so that
// the files of one dead process can be told from those of every other, live or not.
#pragma once

#include <string>

#include "tools/qgf/job_plan.h"

// Where temporary files go, qgf's copies of standard input and output among them: $TMPDIR,
// or /tmp.
std::string TemporaryDirectory();

// The mkostemp pattern for one of this process's copies of a standard stream: kind is
// "input" or "output".
std::string StreamCopyPattern(const char* kind);

// true when `name` (without its folder) is a copy of a standard stream made by `pid`.
bool IsStreamCopyOf(const char* name, long pid);

// Removes from the folder open as `folder` every file that process `pid` left in it.
// Only system calls and comparisons of names (the writer's test formats the pid into a
// buffer on the stack), with no allocation and no lock, so that a worker may run it from
// a signal handler.
void RemoveLeftoversIn(int folder, long pid);

// Removes what process `pid` can have left while it worked on `job`: beside the job's output
// (in the folder it lands in), and in the temporary folder when the job reads standard
// input or writes standard output.
void RemoveLeftoversOf(long pid, const Job& job);
