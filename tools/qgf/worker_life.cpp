#include "tools/qgf/worker_life.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tools/qgf/leftovers.h"
#include "tools/qgf/output_landing.h"

namespace {

// Sent by the kernel when the parent ends; nothing else sends it to a worker.
constexpr int kParentGone = SIGUSR1;
constexpr int kExitParentGone = 1;

// The folders where the current job's unfinished files are, open for the handler, which
// may not open anything by name; -1 for none.
volatile std::sig_atomic_t outputFolder = -1;
volatile std::sig_atomic_t streamFolder = -1;

void EndWithParent(int /*signal*/) {
    const long self = getpid();
    RemoveLeftoversIn(outputFolder, self);
    RemoveLeftoversIn(streamFolder, self);
    _exit(kExitParentGone);
}

int OpenFolder(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

void Replace(volatile std::sig_atomic_t& folder, int replacement) {
    if (folder >= 0) {
        close(folder);
    }
    folder = replacement;
}

}  // namespace

void BeginWorkerLife(pid_t parent) {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = EndWithParent;
    sigfillset(&action.sa_mask);
    sigaction(kParentGone, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, kParentGone);
    // The parent may have ended before the request was made, which the kernel then never
    // reports: the worker has been handed to another process by now.
    if (getppid() != parent) {
        EndWithParent(kParentGone);
    }
}

void WorkOn(const Job& job) {
    const bool fileOutput = !job.output.empty() && job.output != kStandardStream;
    const bool streams = job.input == kStandardStream || job.output == kStandardStream;
    const int newOutputFolder = fileOutput ? OpenFolder(LandingOf(job.output).folder) : -1;
    const int newStreamFolder = streams ? OpenFolder(TemporaryDirectory()) : -1;
    // The handler never sees a folder half replaced.
    sigset_t gone;
    sigset_t previous;
    sigemptyset(&gone);
    sigaddset(&gone, kParentGone);
    sigprocmask(SIG_BLOCK, &gone, &previous);
    Replace(outputFolder, newOutputFolder);
    Replace(streamFolder, newStreamFolder);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
