// Runs the jobs of a batch in worker processes: the core keeps one global surface, so a
// process holds one image at a time, and several processes convert side by side. This
// process only hands out the files and writes the workers' messages, whole lines only,
// around the progress counter.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/qgf/job_plan.h"
#include "tools/qgf/progress_line.h"

// Converts one file; false after its failure has been shown.
using Conversion = bool (*)(const Job& job);

struct BatchOutcome {
    size_t failed = 0;            // files that failed or were not converted
    int stopSignal = 0;           // the interruption that ended the run early, or 0
    std::vector<bool> succeeded;  // for each job
};

// The processors this process may run on.
int AvailableProcessors();

BatchOutcome RunBatch(const std::vector<Job>& jobs, Conversion convert, int workers,
                      ProgressLine& progress);
