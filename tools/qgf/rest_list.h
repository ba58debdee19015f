// What an interrupted run leaves the user: the files it did not convert, as records of a
// qgf log ("not converted"), so that --files-from goes on with them. They go into the
// run's log when it keeps one; otherwise into a file of their own in the temporary folder,
// which is kept. The interruption's message names where they are and how to go on.
#pragma once

#include <string>
#include <vector>

#include "tools/qgf/job_plan.h"
#include "tools/qgf/run_log.h"
#include "tools/qgf/worker_pool.h"

// Writes the records of the unfinished files (into the log, or into a new list) and gives
// the message's line: "qgf: interrupted: 2 of 10 files not converted; ...". `command` is
// the command's name, for the way to go on. Empty when there is nothing to say (the run
// was not interrupted, or was ended quietly, by a reader of standard output that went away).
std::string RecordUnfinished(const std::vector<Job>& jobs, const BatchOutcome& outcome,
                             const char* command, RunLog& log);
