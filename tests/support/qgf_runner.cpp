/*
 * Forks a child, wires its standard streams to pipes, terminals or a file, and serves it from a
 * single poll loop until waitpid reports its end. The parent's ends of the streams it serves are
 * non-blocking, so feeding input, draining output, timing and the watcher take turns without one
 * stalling the others. A second loop then waits for the remaining writers of the streams; after it
 * the descriptors are closed and the exit status is decoded. The /proc readers at the end need no
 * run of their own and can be used from a watcher with the pid it is given.
 */
#include "tests/support/qgf_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// A terminal pair: the program gets the secondary side, the test reads the primary.
struct Terminal {
    int primary = -1;
    std::string secondary;
};

// The secondary side can be opened by name only after grantpt and unlockpt. ptsname returns a
// static buffer, so the name is copied at once: a second terminal in the same run would overwrite
// it.
Terminal OpenTerminal() {
    Terminal terminal;
    terminal.primary = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.primary < 0 || grantpt(terminal.primary) != 0 || unlockpt(terminal.primary) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    terminal.secondary = ptsname(terminal.primary);
    return terminal;
}

// How long the program's other processes may keep its streams open after it has ended.
constexpr long long kOutliveMs = 5000;

// The monotonic clock does not jump when the system time is set, so the difference of two readings
// is a true duration. 2 s and 345678901 ns give 2345.
long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The folder's creations and removals, as inotify reports them.
class FolderWatch {
  public:
    // An empty folder leaves fd_ at -1, which Collect and RunQgf's loop take as no watch. RunQgf
    // constructs this before the fork, so files made right after the start are seen too.
    explicit FolderWatch(const std::string& folder) {
        if (folder.empty()) {
            return;
        }
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_DELETE) < 0) {
            throw std::runtime_error("cannot watch " + folder);
        }
    }
    ~FolderWatch() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // The destructor closes fd_, so a copy would close the same descriptor twice.
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    int fd() const { return fd_; }

    // Reads until the non-blocking descriptor has nothing left. Order is kept within each list,
    // but not between a creation and a removal.
    void Collect(QgfMoment& moment) {
        alignas(inotify_event) char buffer[16384];
        ssize_t got;
        while (fd_ >= 0 && (got = read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events about the folder itself, or a queue overflow, carry no name.
                if (event->len > 0) {
                    (event->mask & IN_CREATE ? moment.created : moment.removed)
                        .push_back(event->name);
                }
                // Records differ in length: len counts the name with its zero padding. A 16-byte
                // header with a name padded to 16 moves on by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_ = -1;
};

// `open` tells whether there is more to read, not whether the descriptor is open: Drain clears it
// at the stream's end, and RunQgf closes the descriptor later.
struct Stream {
    int fd;
    std::string* text;
    bool open;
};

// Reads what the stream has now; closes it at its end (all writers gone; a terminal gives
// EIO then).
void Drain(Stream& stream) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(stream.fd, buffer, sizeof buffer);
        if (n > 0) {
            stream.text->append(buffer, static_cast<size_t>(n));
            continue;
        }
        // EAGAIN means only that nothing waits now and EINTR that a signal cut the read short;
        // both leave the stream open for the next round. errno is looked at only when read failed,
        // since n == 0 is tested first.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            stream.open = false;
        }
        return;
    }
}

bool HasWaitingBytes(int fd) {
    pollfd look = {fd, POLLIN, 0};
    return poll(&look, 1, 0) == 1 && (look.revents & POLLIN) != 0;
}

// poll reports POLLHUP without being asked for it. On a pipe it comes once the last writer has
// closed, even with bytes still unread, so the end can be seen without reading.
bool HungUp(int fd) {
    pollfd look = {fd, POLLIN, 0};
    return poll(&look, 1, 0) == 1 && (look.revents & POLLHUP) != 0;
}

}  // namespace

QgfRun RunQgf(const std::vector<std::string>& arguments, const QgfOptions& options) {
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps the parent's ends out of the program; dup2 clears the flag on the copies
    // at 0, 1 and 2. Otherwise the program would hold the write end of its own input and never
    // meet its end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipes");
    }
    Terminal outTerminal;
    Terminal errTerminal;
    if (options.outTerminal) {
        outTerminal = OpenTerminal();
    }
    if (options.errTerminal) {
        errTerminal = OpenTerminal();
    }
    FolderWatch folderWatch(options.watchedFolder);
    std::vector<std::string> argv = {AQ_QGF_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (options.fileSizeLimit != 0) {
            // Soft and hard limit are both set, so that an unprivileged program cannot raise it
            // again.
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                  static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
            // _exit skips the exit handlers and buffer flushes inherited from the test process.
            // 126 marks a failed directory change, 127 a failed execv.
            _exit(126);
        }
        for (const std::string& setting : options.environment) {
            // putenv keeps the pointer itself, so the string must live until execv; options
            // outlives that.
            putenv(const_cast<char*>(setting.c_str()));
        }
        dup2(in[0], STDIN_FILENO);
        int outFd = out[1];
        if (options.outTerminal) {
            outFd = open(outTerminal.secondary.c_str(), O_RDWR | O_NOCTTY);
        } else if (!options.outFile.empty()) {
            // Opened after chdir, so a relative path counts from options.directory. The pipe for
            // standard output then has no writer after execv, and run.out stays empty.
            outFd = open(options.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const int errFd =
            options.errTerminal ? open(errTerminal.secondary.c_str(), O_RDWR | O_NOCTTY) : err[1];
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so that no signal to the group can come before it exists
    // The parent must drop its copies of the child's ends: a write end kept here would keep the
    // streams from ever reaching their end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (options.outputClosed) {
        close(out[0]);  // the program's writes to standard output now meet a broken pipe
        out[0] = -1;
    }

    QgfRun run;
    int inWrite = in[1];
    auto closeInput = [&inWrite] {
        if (inWrite >= 0) {
            close(inWrite);
            inWrite = -1;
        }
    };
    // Without input the program meets end of input at once. Otherwise the pipe is made
    // non-blocking, so that a program that does not read cannot stall the loop.
    if (options.input.empty() && !options.keepInputOpen) {
        closeInput();
    } else {
        fcntl(inWrite, F_SETFL, O_NONBLOCK);
    }
    // With outputClosed the first stream starts as not open, so the -1 left in out[0] is neither
    // polled nor drained.
    Stream streams[2] = {
        {options.outTerminal ? outTerminal.primary : out[0], &run.out, !options.outputClosed},
        {options.errTerminal ? errTerminal.primary : err[0], &run.err, true}};
    for (const Stream& stream : streams) {
        if (stream.open) {
            fcntl(stream.fd, F_SETFL, O_NONBLOCK);
        }
    }
    size_t written = 0;
    const long long start = NowMs();
    // A delay of 0 means no signal at all, hence it counts as already sent.
    bool signalled = options.signalAfterMs == 0;
    bool held = options.holdStreams;
    int status = 0;
    // While the program runs: feed standard input, read its streams, let the watcher look.
    for (;;) {
        std::vector<pollfd> fds;
        for (const Stream& stream : streams) {
            if (stream.open && !held) {
                fds.push_back({stream.fd, POLLIN, 0});
            }
        }
        if (inWrite >= 0 && written < options.input.size()) {
            fds.push_back({inWrite, POLLOUT, 0});
        }
        if (folderWatch.fd() >= 0) {
            fds.push_back({folderWatch.fd(), POLLIN, 0});
        }
        // The 20 ms cap brings the loop round for the clock, waitpid and the watcher even when no
        // descriptor is ready. The results are not examined: an idle descriptor simply answers
        // EAGAIN below.
        poll(fds.data(), fds.size(), 20);
        const long long elapsed = NowMs() - start;
        if (!signalled && elapsed >= options.signalAfterMs) {
            kill(pid, options.signalToSend);
            signalled = true;
        }
        // The negative pid reaches the whole process group, while the signal above goes to the
        // program alone. The loop still ends through waitpid, so the run reports SIGKILL as its
        // signal.
        if (elapsed > options.timeoutMs) {
            kill(-pid, SIGKILL);
        }
        if (inWrite >= 0 && written < options.input.size()) {
            // A write may take only part: of 100000 bytes an empty 65536-byte pipe takes at most
            // 65536, and `written` lets later rounds send the rest.
            const ssize_t n =
                write(inWrite, options.input.data() + written, options.input.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN) {
                written = options.input.size();  // the program no longer reads
            }
            if (written == options.input.size() && !options.keepInputOpen) {
                closeInput();
            }
        }
        for (Stream& stream : streams) {
            if (stream.open && !held) {
                Drain(stream);
            }
        }
        // Bytes written after the drain above are not lost: the second loop drains again.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
        if (options.watcher) {
            QgfMoment moment;
            moment.pid = pid;
            moment.elapsedMs = elapsed;
            moment.outputWaiting = streams[0].open && HasWaitingBytes(streams[0].fd);
            folderWatch.Collect(moment);
            options.watcher(moment);
            // A release is final: held can go from true to false, not back.
            held = held && !moment.releaseStreams;
        }
    }
    // The program has ended; whatever else of it holds its streams must end soon too. Held
    // streams are only looked at, so that a writer blocked on them stays blocked.
    const long long ended = NowMs();
    for (;;) {
        bool open = false;
        for (Stream& stream : streams) {
            if (stream.open && !held) {
                Drain(stream);
            }
            // A held stream counts as open until its last writer is gone, which HungUp tells
            // without reading from it.
            open = open || (stream.open && !(held && HungUp(stream.fd)));
        }
        if (!open) {
            break;
        }
        if (NowMs() - ended > kOutliveMs) {
            run.outlived = true;
            kill(-pid, SIGKILL);
            held = false;
            for (Stream& stream : streams) {
                while (stream.open) {
                    Drain(stream);
                    poll(nullptr, 0, 10);
                }
            }
            break;
        }
        poll(nullptr, 0, 10);
    }
    for (Stream& stream : streams) {
        if (stream.open) {
            Drain(stream);  // a held stream, whose writers are all gone
        }
    }
    // With keepInputOpen this is where standard input is closed; otherwise it usually is closed
    // already and the call does nothing.
    closeInput();
    for (const int fd : {out[0], err[0], outTerminal.primary, errTerminal.primary}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // After a signal exitCode keeps its -1, and after a normal exit termSignal keeps its 0.
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.termSignal = WTERMSIG(status);
    }
    return run;
}

// A final line break adds no empty line, but one in the middle does: "a\r\n\nb\n" gives "a", ""
// and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

// The state and parent of a process from /proc, read with plain calls: the process can end
// while it is read. false when it is gone.
bool ReadProcessStat(const char* pid, char& state, long& parent) {
    const int fd = open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[1024];
    const ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) {
        return false;
    }
    // "pid (name) state ppid ...": the name may hold anything, so read behind its end.
    const std::string text(buffer, static_cast<size_t>(got));
    // In "7 (a) b) S 1 ..." the first bracket would end the name too early; behind the last one
    // come state S and parent 1.
    const size_t close = text.rfind(')');
    return close != std::string::npos &&
           std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2;
}

}  // namespace

// Takes one pass over /proc, so it is a snapshot. Children that have ended but are not yet
// collected still have an entry and are included. Empty when /proc cannot be opened.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long candidate = std::strtol(entry->d_name, &end, 10);
        char state = 0;
        long parent = 0;
        // Entries such as "self" convert to 0, and a name with other characters after its digits
        // leaves *end non-zero; both are skipped.
        if (candidate > 0 && *end == '\0' && ReadProcessStat(entry->d_name, state, parent) &&
            parent == pid) {
            children.push_back(static_cast<pid_t>(candidate));
        }
    }
    closedir(proc);
    return children;
}

// Looks up to 1000 times, 10 ms apart, so about 10 s. The letters in `states` are alternatives:
// "TZ" accepts either. A true result does not tell a matching state from a process that is gone.
bool AwaitState(pid_t pid, const char* states) {
    for (int look = 0; look < 1000; ++look) {
        char state = 0;
        long parent = 0;
        if (!ReadProcessStat(std::to_string(pid).c_str(), state, parent) ||
            std::strchr(states, state) != nullptr) {
            return true;
        }
        usleep(10000);
    }
    return false;
}
