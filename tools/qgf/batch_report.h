// What every system's worker pool does alike around its workers: running one job, passing
// a worker's messages on as whole lines, and saying at the end what became of the files
// that did not succeed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/qgf/job_plan.h"
#include "tools/qgf/progress_line.h"

// A job's state on the board that the processes of a run share.
enum JobState : uint8_t { Waiting, Claimed, Succeeded, Failed };

// Converts one file, its messages naming it; a refused job fails with its refusal.
bool RunJob(const Job& job, bool (*convert)(const Job& job));

// Passes on the complete lines of what a worker wrote (kept in `partialLine` until its line
// break comes); at the end of its stream, the rest as well.
void PassLines(std::string& partialLine, const char* data, size_t size, bool ended,
               ProgressLine& progress);

// Counts the jobs that did not succeed into `failed`, once every worker has ended. A job
// that no worker could report on is said to be not converted, with `why` it was not (its
// claimer's end), unless the run was stopped by `stopSignal`: then the files left are
// counted in one line, but not when the stop was `quietStop`, a reader of standard output
// gone away.
void ReportUnfinished(const std::vector<Job>& jobs, const std::function<uint8_t(size_t)>& state,
                      const std::function<std::string(size_t)>& why, int stopSignal, int quietStop,
                      size_t& failed, ProgressLine& progress);
