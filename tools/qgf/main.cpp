// qgf: converts QGF images in batch with the viewer's own loader and writer, on the
// console platform, so that it runs in scripts and on machines without a display.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/visible_text.h"
#include "port/file_system.h"
#include "tools/qgf/collection_plan.h"
#include "tools/qgf/command_line.h"
#include "tools/qgf/decode_commands.h"
#include "tools/qgf/file_list.h"
#include "tools/qgf/folder_sync.h"
#include "tools/qgf/header_swap.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/output_folder.h"
#include "tools/qgf/output_landing.h"
#include "tools/qgf/progress_line.h"
#include "tools/qgf/rest_list.h"
#include "tools/qgf/run_log.h"
#include "tools/qgf/skip_rule.h"
#include "tools/qgf/system.h"
#include "tools/qgf/worker_pool.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Print(int fd, const std::string& text) {
    WriteAll(fd, text.data(), text.size());
}

// The answer to --help or --version, which is all the program was asked for: when it cannot
// be written (a full disk, a closed stream), the run failed.
int Answer(const std::string& text) {
    if (WriteAll(STDOUT_FILENO, text.data(), text.size())) {
        return 0;
    }
    Print(STDERR_FILENO,
          std::string("qgf: cannot write to standard output: ") + std::strerror(errno) + "\n");
    return kExitFailed;
}

struct CommandRun {
    Conversion convert;
    const char* extension;  // of the outputs; none for info, which writes none
};

CommandRun RunOf(Command command) {
    switch (command) {
        case Command::Bmp:
            return {ConvertToBmp, ".BMP"};
        case Command::Png:
            return {RestorePng, ".png"};
        case Command::Make:
            return {MakeQgf, ".QGF"};
        case Command::Info:
            break;
    }
    return {ShowInfo, nullptr};
}

}  // namespace

int main(int argc, char** argv) {
    int workerStatus = 0;
    if (RunAsWorker(argc, argv, workerStatus)) {
        return workerStatus;
    }
    PrepareProcess();
    // Each folder is flushed once at the end of the run (SyncOutputFolders), not once a file.
    DeferFolderSyncs();
    const int processors = AvailableProcessors();
    CommandLine line;
    std::string error;
    switch (ParseCommandLine(argc, argv, processors, line, error)) {
        case ParseOutcome::Help:
            return Answer(UsageText(processors));
        case ParseOutcome::Version:
            return Answer(VersionText());
        case ParseOutcome::UsageError:
            // The complaint quotes what was typed, which may hold any byte.
            Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\nTry 'qgf --help'.\n");
            return kExitUsage;
        case ParseOutcome::Run:
            break;
    }
    const CommandRun run = RunOf(line.command);
    CollectionRequest request;
    request.named = line.files;
    // The whole list first, as sort reads its input: the run's plan needs every name.
    if (!line.listFile.empty() &&
        !ReadNamedList(line.listFile, line.nulSeparated, request.listed, error)) {
        Print(STDERR_FILENO,
              "qgf: --files-from " + VisibleText(line.listFile) + ": " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    // What is not there yet is made by this run, and its name is flushed with the outputs'.
    MissingFolders missing;
    NoteMissingFolders(line.outputDirectory, missing);
    if (!line.outputDirectory.empty() && !MakeOutputFolder(line.outputDirectory, error)) {
        Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    RunLog log;
    if (!line.logFile.empty() && !OpenRunLog(line.logFile, log, error)) {
        Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    request.outputDirectory = line.outputDirectory;
    request.recursive = line.recursive;
    request.followLinks = line.followLinks;
    request.kind = line.command == Command::Make ? TreeFileKind::Png : TreeFileKind::Qgf;
    request.shard = line.shard;
    request.extension = run.extension;

    request.outputRule = line.outputRule;
    const Collection collection = CollectSources(request);
    std::vector<Job> jobs = PlanJobs(collection.sources, run.extension);
    for (const Job& job : jobs) {
        const std::string clash = LogClash(log, job);
        if (!clash.empty()) {
            AbandonRunLog(log);
            Print(STDERR_FILENO, "qgf: " + VisibleText(clash) + "\n");
            return kExitFailed;
        }
    }
    // What is left as it is (-n, -u) is recorded at once and is no job of the run.
    for (const SkippedFile& skipped : collection.skipped) {
        const Job job{skipped.input, skipped.output, std::string()};
        WriteRecord(log, RecordLine(job, FileStatus::Skipped, std::string(), FileFigures()));
    }

    NoteMissingFoldersOf(jobs, missing);

    ProgressLine progress;
    progress.label = std::string("qgf ") + CommandName(line.command);
    progress.total = jobs.size();
    progress.skipped = collection.skipped.size();
    // info writes its lines to standard output: on the same terminal they are the progress.
    progress.enabled = jobs.size() > 1 && IsTerminal(STDERR_FILENO) &&
                       !(line.command == Command::Info && IsTerminal(STDOUT_FILENO));
    const Conversion convert = line.json ? ShowInfoAsJson : run.convert;
    const BatchOutcome outcome = RunBatch(jobs, convert, line.workers, progress, log);
    const std::string notice = RecordUnfinished(jobs, outcome, CommandName(line.command), log);
    if (!notice.empty()) {
        WriteMessageLine(progress, notice);
    }
    FlushRunLog(log);
    const bool logged = !log.failed;
    // A log this run made is a new name in its folder.
    const std::vector<std::string> logFolders =
        log.made ? std::vector<std::string>{LandingOf(log.path).folder}
                 : std::vector<std::string>();
    CloseRunLog(log);
    if (outcome.stopSignal != 0) {
        EndAsInterrupted(outcome.stopSignal);
    }
    if (!SyncOutputFolders(jobs, outcome.succeeded, missing, logFolders, error)) {
        Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    return outcome.failed == 0 && logged ? 0 : kExitFailed;
}
