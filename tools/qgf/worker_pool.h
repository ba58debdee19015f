// Runs the jobs of a batch in worker processes: the core keeps one global surface, so a
// process holds one image at a time, and several processes convert side by side. This
// process only hands out the files and writes the workers' messages, whole lines only,
// around the progress counter, and the records of the log that the workers hand it.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/qgf/batch_report.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/progress_line.h"
#include "tools/qgf/run_log.h"

// Converts one file; false after its failure has been shown.
using Conversion = bool (*)(const Job& job);

struct BatchOutcome {
    size_t failed = 0;   // files that failed or were not converted
    int stopSignal = 0;  // the interruption that ended the run early, or 0
    bool quiet = false;  // the stop was a reader of standard output gone away: nothing to say
    std::vector<Unfinished> unfinished;  // the files not converted at all
    std::vector<bool> succeeded;         // for each job
};

// The processors this process may run on.
int AvailableProcessors();

// Runs the jobs; with a log open, each file's record is written to it as the file ends
// (those that were not converted are left to the caller, who knows what to say of them).
BatchOutcome RunBatch(const std::vector<Job>& jobs, Conversion convert, int workers,
                      ProgressLine& progress, RunLog& log);
