/*
 * Runs one conversion and turns its outcome into a log record, joins the pieces of a worker's
 * output back into whole lines and records, and accounts for the jobs that did not succeed.
 * RunAndRecord clears the last message, converts through RunJob and then reads the message back,
 * so that order matters. The unfinished tail of a stream stays in a string that the caller must
 * keep between calls, one for each stream.
 */
#include "tools/qgf/batch_report.h"

#include "platform/console/visible_text.h"
#include "port/console_messages.h"
#include "port/file_system.h"
#include "tools/qgf/run_log.h"
#include "tools/qgf/system.h"

namespace {

// The size of the regular file at `path`, opened as the loader opens it (never waiting), or
// -1.
int64_t SizeAt(const std::string& path) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
        return -1;
    }
    uint64_t size = 0;
    const bool known = OpenFileSize(fd, &size);
    CloseFile(fd);
    return known ? static_cast<int64_t>(size) : -1;
}

}  // namespace

bool RunJob(const Job& job, bool (*convert)(const Job& job)) {
    SetMessageSubject(DisplayName(job).c_str());
    return convert(job);
}

bool RunAndRecord(const Job& job, bool (*convert)(const Job& job), bool stopRequested(),
                  std::string* record) {
    if (record == nullptr) {
        return RunJob(job, convert);
    }
    // A message left from an earlier file would otherwise be logged as this one's, and would hide
    // a stop, which is recognised by an empty message.
    ForgetLastMessage();
    FileFigures figures;
    if (job.input != kStandardStream) {
        // Measured before the conversion, so that an output written over the input cannot change
        // the figure.
        figures.bytesIn = SizeAt(job.input);
    }
    const double started = MonotonicSeconds();
    const bool ok = RunJob(job, convert);
    figures.seconds = MonotonicSeconds() - started;
    // After a failure, whatever lies at the output path is not this job's result, so its size is
    // not taken.
    if (ok && !job.output.empty() && job.output != kStandardStream) {
        figures.bytesOut = SizeAt(job.output);
    }
    const std::string message = ok ? std::string() : LastMessageText();
    // A job that failed with a message of its own stays Failed, even while the run is stopping.
    const bool stopped = !ok && message.empty() && stopRequested();
    const FileStatus status = ok        ? FileStatus::Converted
                              : stopped ? FileStatus::NotConverted
                                        : FileStatus::Failed;
    *record = RecordLine(job, status, stopped ? "interrupted" : message, figures);
    return ok;
}

void PassLines(std::string& partialLine, const char* data, size_t size, bool ended,
               ProgressLine& progress) {
    // With "ab" and then "c\nd" arriving, the second call writes "abc\n" and keeps "d".
    partialLine.append(data, size);
    size_t start = 0;
    for (size_t end; (end = partialLine.find('\n', start)) != std::string::npos; start = end + 1) {
        WriteMessageLine(progress, partialLine.substr(start, end + 1 - start));
    }
    partialLine.erase(0, start);
    // The added line break keeps the next message from running on after a worker's cut-off last
    // line.
    if (ended && !partialLine.empty()) {
        WriteMessageLine(progress, partialLine + "\n");
        partialLine.clear();
    }
}

void PassRecords(std::string& partialRecord, const char* data, size_t size,
                 const std::function<void(const std::string&)>& write) {
    partialRecord.append(data, size);
    // One write takes all complete records together: "r1\nr2\nr3" passes on "r1\nr2\n" and keeps
    // "r3".
    const size_t end = partialRecord.rfind('\n');
    if (end == std::string::npos) {
        return;
    }
    write(partialRecord.substr(0, end + 1));
    partialRecord.erase(0, end + 1);
}

void ReportUnfinished(const std::vector<Job>& jobs, const std::function<uint8_t(size_t)>& state,
                      const std::function<std::string(size_t)>& why, int stopSignal, size_t& failed,
                      std::vector<Unfinished>& unfinished, ProgressLine& progress) {
    for (size_t i = 0; i < jobs.size(); ++i) {
        const uint8_t now = state(i);
        if (now == Succeeded) {
            continue;
        }
        ++failed;
        // A Failed job counts, but it was tried, so it is not listed as unfinished.
        if (now == Failed) {
            continue;
        }
        if (stopSignal != 0) {
            unfinished.push_back({i, std::string()});
        } else {
            // Its worker died before it could say why; nothing else will.
            const std::string reason =
                now == Claimed ? "its worker " + why(i) : "no worker was left to convert it";
            WriteMessageLine(progress, VisibleText(DisplayName(jobs[i])) +
                                           ": qgf: not converted: " + reason + "\n");
            unfinished.push_back({i, reason});
        }
    }
    ClearProgress(progress);
}
