// qgf: converts QGF images in batch with the viewer's own loader and writer, on the
// console platform, so that it runs in scripts and on machines without a display.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/visible_text.h"
#include "port/file_system.h"
#include "tools/qgf/command_line.h"
#include "tools/qgf/decode_commands.h"
#include "tools/qgf/folder_sync.h"
#include "tools/qgf/header_swap.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/output_folder.h"
#include "tools/qgf/progress_line.h"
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
    if (!line.outputDirectory.empty() && !MakeOutputFolder(line.outputDirectory, error)) {
        Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    const std::vector<Job> jobs = PlanJobs(line.files, line.outputDirectory, run.extension);

    ProgressLine progress;
    progress.label = std::string("qgf ") + CommandName(line.command);
    progress.total = jobs.size();
    // info writes its lines to standard output: on the same terminal they are the progress.
    progress.enabled = jobs.size() > 1 && IsTerminal(STDERR_FILENO) &&
                       !(line.command == Command::Info && IsTerminal(STDOUT_FILENO));
    const BatchOutcome outcome = RunBatch(jobs, run.convert, line.workers, progress);
    if (outcome.stopSignal != 0) {
        EndAsInterrupted(outcome.stopSignal);
    }
    if (!SyncOutputFolders(jobs, outcome.succeeded, error)) {
        Print(STDERR_FILENO, "qgf: " + VisibleText(error) + "\n");
        return kExitFailed;
    }
    return outcome.failed == 0 ? 0 : kExitFailed;
}
