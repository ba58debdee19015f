// The run's log (--log FILE): one JSON object a line for every file of the run, written as
// each file ends, so that a run that ends early (Ctrl-C, a crash, a machine that goes down)
// says what is done, and a filtered log given to --files-from goes on with the rest:
//
//   {"input":"photos/a.QGF","output":"out/a.BMP","status":"converted","error":null,
//    "bytes_in":1234,"bytes_out":49206,"seconds":0.004}
//
// status is "converted", "failed", "skipped" (-n, -u) or "not converted" (the run ended
// first); names and messages are shown as everywhere else (control characters as \xHH).
// The log is appended to, and only this process writes it: the workers hand their records
// over, so that lines of any length never mix, on any file system.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tools/qgf/job_plan.h"

enum class FileStatus { Converted, Failed, Skipped, NotConverted };

// A figure that is not known (standard input's size, an output never written): -1.
struct FileFigures {
    int64_t bytesIn = -1;
    int64_t bytesOut = -1;
    double seconds = -1;
};

// The record's line, with its line break. `error` is the message as shown, or empty.
std::string RecordLine(const Job& job, FileStatus status, const std::string& error,
                       const FileFigures& figures);

struct RunLog {
    int fd = -1;  // -1: no log
    std::string path;
    bool failed = false;  // a record could not be written; said once
    // The log's identity, which no input or output of the run may have.
    std::pair<uint64_t, uint64_t> identity = {0, 0};
    bool made = false;  // made by this run, and removed again when the run cannot begin
};

// Opens FILE for appending (made when missing), without waiting for a reader of a FIFO;
// false, with `error`. One implementation a system (run_log_posix.cpp,
// windows/run_log_windows.cpp).
bool OpenRunLog(const std::string& path, RunLog& log, std::string& error);

// Closes the log before the run begins, removing it when this run made it.
void AbandonRunLog(RunLog& log);

// Appends a whole line; after a failure, says so once on standard error and writes no more.
void WriteRecord(RunLog& log, const std::string& line);

// Flushes the log to disk at the end of the run, so that what it says is done survives a
// crash as the outputs do; after a failure, says so once on standard error. A pipe or a
// terminal has nothing to flush.
void FlushRunLog(RunLog& log);

// The system's half of FlushRunLog: false, with errno set, when the log's bytes cannot be
// flushed (run_log_posix.cpp, windows/run_log_windows.cpp).
bool SyncRunLogFile(int fd);

void CloseRunLog(RunLog& log);

// Why the run must not begin with this job beside the log (its input is the log, which the
// log's lines would change, or its output, which would replace the log), or empty.
std::string LogClash(const RunLog& log, const Job& job);
