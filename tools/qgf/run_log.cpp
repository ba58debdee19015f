/*
 * Formats one JSON line per file, appends such lines to the log's descriptor and checks a job's
 * paths against the log's identity. RecordLine only builds text, so its result can also go to a
 * file other than the log. WriteRecord and FlushRunLog share log.failed: the first failure in
 * either is reported on standard error and turns both into no-ops. A negative descriptor stands
 * for no log, and writing, flushing, closing and the clash check then do nothing.
 */
#include "tools/qgf/run_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console/visible_text.h"
#include "port/file_system.h"
#include "tools/qgf/json_text.h"
#include "tools/qgf/output_identity.h"

namespace {

const char* StatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Converted:
            return "converted";
        case FileStatus::Failed:
            return "failed";
        case FileStatus::Skipped:
            return "skipped";
        // Leaves the switch for the return below it, which also gives the function a value on
        // every path.
        case FileStatus::NotConverted:
            break;
    }
    return "not converted";
}

// Only negative values mean unknown: -1 gives null, while an empty file's 0 is written as 0.
std::string Count(int64_t value) {
    return value < 0 ? "null" : std::to_string(value);
}

// Fixed notation with six decimals, so 0.004 becomes 0.004000 and no exponent appears.
std::string Seconds(double value) {
    if (value < 0) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

std::string NameOrNull(const std::string& name) {
    return name.empty() ? "null" : JsonString(VisibleText(name));
}

}  // namespace

std::string RecordLine(const Job& job, FileStatus status, const std::string& error,
                       const FileFigures& figures) {
    std::string line = "{\"input\":" + JsonString(VisibleText(job.input));
    line += ",\"output\":" + NameOrNull(job.output);
    line += ",\"status\":" + JsonString(StatusName(status));
    // The message is shown already: its names escaped, on one line.
    line += ",\"error\":" + (error.empty() ? std::string("null") : JsonString(error));
    line += ",\"bytes_in\":" + Count(figures.bytesIn);
    line += ",\"bytes_out\":" + Count(figures.bytesOut);
    line += ",\"seconds\":" + Seconds(figures.seconds);
    line += "}\n";
    return line;
}

void WriteRecord(RunLog& log, const std::string& line) {
    if (log.fd < 0 || log.failed) {
        return;
    }
    if (!WriteAll(log.fd, line.data(), line.size())) {
        log.failed = true;
        const std::string message = "qgf: cannot write the log [" + VisibleText(log.path) +
                                    "]: " + std::strerror(errno) + "\n";
        WriteAll(STDERR_FILENO, message.data(), message.size());
    }
}

void FlushRunLog(RunLog& log) {
    if (log.fd < 0 || log.failed) {
        return;
    }
    if (!SyncRunLogFile(log.fd)) {
        log.failed = true;
        const std::string message = "qgf: cannot flush the log [" + VisibleText(log.path) +
                                    "] to disk: " + std::strerror(errno) + "\n";
        WriteAll(STDERR_FILENO, message.data(), message.size());
    }
}

void CloseRunLog(RunLog& log) {
    if (log.fd >= 0) {
        CloseFile(log.fd);
        // Makes a second close, or a write after the close, do nothing instead of reaching a
        // descriptor number that may since have been reused.
        log.fd = -1;
    }
}

std::string LogClash(const RunLog& log, const Job& job) {
    if (log.fd < 0) {
        return std::string();
    }
    // Compares identities, not spellings, so another path to the log's file is still caught. A
    // path that cannot be identified, such as an output not made yet, is no clash.
    auto isLog = [&](const std::string& path) {
        FileIdentity identity;
        return !path.empty() && path != kStandardStream && IdentifyFile(path, identity) &&
               identity == log.identity;
    };
    if (isLog(job.input)) {
        return "the log [" + log.path + "] is a file of the run: [" + job.input + "]";
    }
    if (isLog(job.output)) {
        return "the log [" + log.path + "] is an output of the run: [" + job.output + "]";
    }
    return std::string();
}
