#include "tools/qgf/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "port/file_system.h"
#include "surface/surface.h"
#include "tools/qgf/batch_report.h"
#include "tools/qgf/leftovers.h"
#include "tools/qgf/stop_request.h"
#include "tools/qgf/system.h"
#include "tools/qgf/worker_life.h"

namespace {

// Shared by all the processes of a run, in memory that each of them maps: the next job
// to hand out, the counts, and for each job its state and the worker that claimed it.
struct Board {
    std::atomic<uint32_t> next;
    std::atomic<uint32_t> finished;
    std::atomic<uint32_t> failed;
    std::atomic<uint8_t>* states;
    std::atomic<uint16_t>* claimers;
    size_t size;
};

Board* MakeBoard(size_t jobs) {
    const size_t claimersAt = (sizeof(Board) + jobs + 1) & ~size_t{1};
    const size_t size = claimersAt + jobs * sizeof(std::atomic<uint16_t>);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return nullptr;
    }
    auto* board = new (memory) Board{{0}, {0}, {0}, nullptr, nullptr, size};
    auto* bytes = static_cast<uint8_t*>(memory);
    board->states = reinterpret_cast<std::atomic<uint8_t>*>(bytes + sizeof(Board));
    board->claimers = reinterpret_cast<std::atomic<uint16_t>*>(bytes + claimersAt);
    for (size_t i = 0; i < jobs; ++i) {
        new (&board->states[i]) std::atomic<uint8_t>(Waiting);
        new (&board->claimers[i]) std::atomic<uint16_t>(0);
    }
    return board;
}

bool Stopped() {
    return StopSignal() != 0;
}

[[noreturn]] void RunWorker(const std::vector<Job>& jobs, Conversion convert, Board* board,
                            uint16_t self, pid_t parent, const sigset_t& runMask, int records) {
    BeginWorkerLife(parent);
    InstallStopHandlers();
    sigprocmask(SIG_SETMASK, &runMask, nullptr);
    while (StopSignal() == 0) {
        const uint32_t index = board->next.fetch_add(1);
        if (index >= jobs.size()) {
            break;
        }
        WorkOn(jobs[index]);
        board->claimers[index] = self;
        board->states[index] = Claimed;
        // With a log, the job's record goes to the parent, which writes it: the whole line in
        // one write to this worker's own pipe.
        std::string record;
        const bool ok =
            RunAndRecord(jobs[index], convert, Stopped, records >= 0 ? &record : nullptr);
        if (records >= 0) {
            WriteAll(records, record.data(), record.size());
        }
        board->states[index] = ok ? Succeeded : Failed;
        if (!ok) {
            ++board->failed;
        }
        ++board->finished;
    }
    if (Surface.bitsPerPixel != 0) {
        ZBfree(nullptr, &Surface);
    }
    std::exit(0);
}

struct Worker {
    pid_t pid = -1;
    int messages = -1;        // the read end of the worker's standard error
    std::string partialLine;  // what came after its last line break so far
    int records = -1;         // the read end of its records for the log, when there is one
    std::string partialRecord;
    bool ended = false;
    int status = 0;  // as waitpid gives it, once ended
};

// Starts a worker whose standard error is a pipe to this process. false when no process
// could be had.
bool StartWorker(Worker& worker, std::vector<Worker>& started, const std::vector<Job>& jobs,
                 Conversion convert, Board* board, const sigset_t& runMask, const RunLog& log) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    int records[2] = {-1, -1};
    if (log.fd >= 0 && pipe2(records, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        for (const int fd : {ends[0], ends[1], records[0], records[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return false;
    }
    if (pid == 0) {
        for (const Worker& other : started) {
            close(other.messages);
            if (other.records >= 0) {
                close(other.records);
            }
        }
        if (log.fd >= 0) {
            close(log.fd);  // the parent's alone
            close(records[0]);
        }
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        RunWorker(jobs, convert, board, static_cast<uint16_t>(started.size()), parent, runMask,
                  records[1]);
    }
    close(ends[1]);
    if (records[1] >= 0) {
        close(records[1]);
    }
    worker.pid = pid;
    worker.messages = ends[0];
    worker.records = records[0];
    return true;
}

// Collects the status of a worker whose messages have ended. One that did not end as it
// should may have been killed in the middle of a file: what it left of that file goes
// before it is reaped, while its pid cannot yet belong to another process.
void Reap(Worker& worker, size_t self, const std::vector<Job>& jobs, Board* board) {
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(worker.pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    if (info.si_code != CLD_EXITED || info.si_status != 0) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (board->states[i] == Claimed && board->claimers[i] == self) {
                RemoveLeftoversOf(worker.pid, jobs[i]);
            }
        }
    }
    while (waitpid(worker.pid, &worker.status, 0) < 0 && errno == EINTR) {
    }
    worker.ended = true;
}

void SignalWorkers(const std::vector<Worker>& workers, int signal) {
    for (const Worker& worker : workers) {
        if (!worker.ended) {
            kill(worker.pid, signal);
        }
    }
}

// Reads the workers' messages until every worker has ended, which closes its standard
// error. The first interruption is passed on, so that each worker ends after its file; a
// second ends them at once.
void Supervise(std::vector<Worker>& workers, const std::vector<Job>& jobs, Board* board,
               ProgressLine& progress, const sigset_t& runMask, RunLog& log) {
    int requestsPassedOn = 0;
    char buffer[65536];
    for (;;) {
        const int requests = StopRequests();
        if (requests >= 1 && requestsPassedOn < 1) {
            SignalWorkers(workers, SIGTERM);
        }
        if (requests >= 2 && requestsPassedOn < 2) {
            SignalWorkers(workers, SIGKILL);
        }
        requestsPassedOn = requests;
        std::vector<pollfd> watched;
        std::vector<size_t> owners;
        for (size_t k = 0; k < workers.size(); ++k) {
            if (workers[k].messages >= 0) {
                watched.push_back({workers[k].messages, POLLIN, 0});
                owners.push_back(k);
            }
            if (workers[k].records >= 0) {
                watched.push_back({workers[k].records, POLLIN, 0});
                owners.push_back(k);
            }
        }
        if (watched.empty()) {
            break;
        }
        // With a counter to keep up to date, look at the board ten times a second. The
        // interruptions, held back everywhere else, come only during the wait, so that none
        // can slip in between the look at the count and the wait.
        const timespec tenth = {0, 100 * 1000 * 1000};
        const int ready =
            ppoll(watched.data(), watched.size(), progress.enabled ? &tenth : nullptr, &runMask);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (size_t i = 0; ready > 0 && i < watched.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            Worker& worker = workers[owners[i]];
            const ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            const bool ended = got <= 0;
            const size_t size = got > 0 ? static_cast<size_t>(got) : 0;
            if (watched[i].fd == worker.records) {
                PassRecords(worker.partialRecord, buffer, size,
                            [&log](const std::string& lines) { WriteRecord(log, lines); });
                if (ended) {
                    close(worker.records);
                    worker.records = -1;
                }
                continue;
            }
            PassLines(worker.partialLine, buffer, size, ended, progress);
            if (ended) {
                close(worker.messages);
                worker.messages = -1;
            }
        }
        // A worker is reaped once both of its streams have ended: its last record is in.
        for (size_t k = 0; k < workers.size(); ++k) {
            if (!workers[k].ended && workers[k].messages < 0 && workers[k].records < 0) {
                Reap(workers[k], k, jobs, board);
            }
        }
        DrawProgress(progress, board->finished.load(), board->failed.load());
    }
}

// How a worker ended, when not as it should.
std::string Abnormal(int status) {
    if (WIFSIGNALED(status)) {
        return std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

int AvailableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

BatchOutcome RunBatch(const std::vector<Job>& jobs, Conversion convert, int workerCount,
                      ProgressLine& progress, RunLog& log) {
    BatchOutcome outcome;
    if (jobs.empty()) {
        return outcome;
    }
    InstallStopHandlers();
    const sigset_t stopSignals = StopSignals();
    sigset_t runMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &runMask);
    Board* board = MakeBoard(jobs.size());
    if (board == nullptr) {
        WriteMessageLine(progress, "qgf: no memory for the run\n");
        outcome.failed = jobs.size();
        sigprocmask(SIG_SETMASK, &runMask, nullptr);
        return outcome;
    }
    const size_t wanted = workerCount < 1 ? 1 : static_cast<size_t>(workerCount);
    std::vector<Worker> workers;
    workers.reserve(wanted);
    while (workers.size() < wanted && workers.size() < jobs.size()) {
        Worker worker;
        if (!StartWorker(worker, workers, jobs, convert, board, runMask, log)) {
            break;
        }
        workers.push_back(worker);
    }
    if (workers.size() < wanted && workers.size() < jobs.size()) {
        WriteMessageLine(progress, "qgf: could start only " + std::to_string(workers.size()) +
                                       " of " + std::to_string(wanted) +
                                       " worker processes: " + std::strerror(errno) + "\n");
    }
    progress.startedAt = MonotonicSeconds();
    DrawProgress(progress, 0, 0);
    Supervise(workers, jobs, board, progress, runMask, log);

    outcome.stopSignal = StopSignal();
    // A reader of standard output that went away (qgf info | head) ends the run as it ends
    // any program that writes to a pipe: quietly, by the signal.
    const bool brokenPipe = std::any_of(workers.begin(), workers.end(), [](const Worker& worker) {
        return WIFSIGNALED(worker.status) && WTERMSIG(worker.status) == SIGPIPE;
    });
    if (brokenPipe && outcome.stopSignal == 0) {
        outcome.stopSignal = SIGPIPE;
    }
    outcome.quiet = outcome.stopSignal == SIGPIPE;
    outcome.succeeded.assign(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        outcome.succeeded[i] = board->states[i].load() == Succeeded;
    }
    ReportUnfinished(
        jobs, [board](size_t i) { return board->states[i].load(); },
        [&](size_t i) { return Abnormal(workers[board->claimers[i]].status); }, outcome.stopSignal,
        outcome.failed, outcome.unfinished, progress);
    munmap(board, board->size);
    // Held-back interruptions come now, and are only counted.
    sigprocmask(SIG_SETMASK, &runMask, nullptr);
    return outcome;
}
