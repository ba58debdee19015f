/*
 * Turns the files a run left unfinished into log records and composes the one line that tells the
 * user how to resume. The records go to the run's log whenever one is open, even if no message
 * follows. A separate list is written only when there is a message to give and no log that took
 * the records. The message ends in a command that feeds either source to --files-from.
 */
#include "tools/qgf/rest_list.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/console/visible_text.h"
#include "port/file_system.h"
#include "tools/qgf/collection_system.h"
#include "tools/qgf/leftovers.h"
#include "tools/qgf/output_identity.h"
#include "tools/qgf/system.h"

namespace {

// A list of its own, kept after the run, under a name no other file has: the time it was
// made, in seconds since 1970, and a count for another list made in the same second.
// Written as every output is, complete or not at all.
bool WriteRestList(const std::string& records, std::string& path, std::string& error) {
    const long long now = static_cast<long long>(std::time(nullptr));
    for (int attempt = 0;; ++attempt) {
        path = WithFolderSeparator(TemporaryDirectory()) + "qgf-rest-" + std::to_string(now) + "-" +
               std::to_string(attempt) + ".log";
        if (!NameExists(path)) {
            break;
        }
        // The limit is tested only after a name proved taken, so the endings -0 to -100 are tried,
        // 101 names in all.
        if (attempt == 100) {
            error = "every name for it is taken";
            return false;
        }
    }
    OutputFile list;
    const bool ok = OpenOutput(list, path.c_str()) &&
                    WriteOutput(list, records.data(), records.size()) && CommitOutput(list);
    if (!ok) {
        // Read before AbandonOutput, whose own system calls could change errno.
        error = std::strerror(errno);
        AbandonOutput(list);
    }
    return ok;
}

}  // namespace

std::string RecordUnfinished(const std::vector<Job>& jobs, const BatchOutcome& outcome,
                             const char* command, RunLog& log) {
    std::string records;
    size_t interrupted = 0;
    for (const Unfinished& unfinished : outcome.unfinished) {
        // An empty reason marks a file the stop left behind. Only these are counted, but a file
        // with its own reason gets a record too: two of the first kind and one of the second make
        // three records and a count of 2.
        const bool byStop = unfinished.why.empty();
        interrupted += byStop ? 1 : 0;
        records += RecordLine(jobs[unfinished.job], FileStatus::NotConverted,
                              byStop ? "interrupted" : unfinished.why, FileFigures());
    }
    const bool told = outcome.stopSignal != 0 && !outcome.quiet && interrupted != 0;
    if (log.fd >= 0) {
        WriteRecord(log, records);
    }
    if (!told) {
        return std::string();
    }
    std::string line = "qgf: interrupted: " + std::to_string(interrupted) + " of " +
                       std::to_string(jobs.size()) + " files not converted; ";
    const std::string go = std::string("qgf ") + command + " --files-from ";
    // Tested after WriteRecord, so a log that failed on these very records is not named as their
    // place.
    if (log.fd >= 0 && !log.failed) {
        return line +
               "the log lists them: " + LogFilterCommand(VisibleText(log.path), "not converted") +
               " | " + go + "-\n";
    }
    std::string path;
    std::string error;
    if (!WriteRestList(records, path, error)) {
        return line + "no list of them could be written: " + error + "\n";
    }
    const std::string shown = CommandLineWord(VisibleText(path));
    return line + shown + " lists them: " + go + shown + "\n";
}
