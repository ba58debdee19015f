// What every system's worker pool does alike around its workers: running one job (and
// making its record for the log), passing a worker's messages on as whole lines, and saying
// at the end what became of the files that did not succeed.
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

// Converts one file, its messages naming it; a refused job fails with its refusal (each
// conversion shows it: info still writes the file's line).
bool RunJob(const Job& job, bool (*convert)(const Job& job));

// RunJob, and, when `record` is given, the job's line for the log in it: its outcome, the
// message of its failure, its input's and output's sizes and the time it took. A file given
// up because the run was asked to stop (standard input still being read) is "not converted".
bool RunAndRecord(const Job& job, bool (*convert)(const Job& job), bool stopRequested(),
                  std::string* record);

// Passes on the complete lines of what a worker wrote (kept in `partialLine` until its line
// break comes); at the end of its stream, the rest as well.
void PassLines(std::string& partialLine, const char* data, size_t size, bool ended,
               ProgressLine& progress);

// Passes on a worker's complete records to `write`, keeping the rest in `partialRecord`; a
// record cut short by the worker's end is no record.
void PassRecords(std::string& partialRecord, const char* data, size_t size,
                 const std::function<void(const std::string&)>& write);

// A file the run did not get to convert, and why.
struct Unfinished {
    size_t job;
    std::string why;  // empty when the run was interrupted before it
};

// Counts the jobs that did not succeed into `failed`, once every worker has ended, and lists
// those that were not converted at all in `unfinished`. A job that no worker could report on
// is said to be not converted, with `why` it was not (its claimer's end), unless the run was
// stopped by `stopSignal`: then the caller says what became of the files left.
void ReportUnfinished(const std::vector<Job>& jobs, const std::function<uint8_t(size_t)>& state,
                      const std::function<std::string(size_t)>& why, int stopSignal, size_t& failed,
                      std::vector<Unfinished>& unfinished, ProgressLine& progress);
