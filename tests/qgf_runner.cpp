/*
 * Runs the qgf program in a child process, feeds its standard input and collects what it writes.
 * RunQgf makes the pipes and terminals before the fork, so that both processes hold them; the
 * child puts them in place of its standard streams and calls execv, while the parent polls,
 * writes, reads and watches for the end in one loop. Were the whole input written before the
 * output was read, each process could wait for the other on a full pipe. The exit status is
 * decoded once the loop is over, and Lines cuts the collected text for comparison.
 */
#include "tests/qgf_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// A terminal pair: the program gets the secondary side, the test reads the primary.
struct Terminal {
    int primary = -1;
    std::string secondary;
};

Terminal OpenTerminal() {
    Terminal terminal;
    terminal.primary = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.primary < 0 || grantpt(terminal.primary) != 0 || unlockpt(terminal.primary) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // ptsname may give static storage that its next call overwrites, so the name is copied; RunQgf
    // may open a second terminal right after this one.
    terminal.secondary = ptsname(terminal.primary);
    return terminal;
}

// A run that takes longer than this has hung; it is ended and the test sees a signal.
constexpr long long kTimeoutMs = 120000;

long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

QgfRun RunQgf(const std::vector<std::string>& arguments, const QgfOptions& options) {
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps these ends out of the program, while the copies that dup2 makes lack the
    // flag and stay. If the program inherited in[1], its own standard input would never reach an
    // end of file.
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
    std::vector<std::string> argv = {AQ_QGF_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    const pid_t pid = fork();
    if (pid == 0) {
        if (options.fileSizeLimit != 0) {
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                  static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
            _exit(126);
        }
        // putenv keeps the pointer and not a copy; the strings belong to `options`, which lives
        // until execv replaces the process.
        for (const std::string& setting : options.environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        dup2(in[0], STDIN_FILENO);
        int outFd = out[1];
        if (options.outTerminal) {
            outFd = open(outTerminal.secondary.c_str(), O_RDWR | O_NOCTTY);
        } else if (!options.outFile.empty()) {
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
    // These ends are the child's. While the parent still held out[1] or err[1], reading the pipe
    // would give no end of file after the program ended.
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
    if (options.input.empty() && !options.keepInputOpen) {
        closeInput();
    } else {
        // A blocking write of more than the pipe holds would stop the loop below, which must also
        // empty the output pipes.
        fcntl(inWrite, F_SETFL, O_NONBLOCK);
    }
    struct Stream {
        int fd;
        std::string* text;
        bool open;
    };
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
    // A delay of 0 means that no signal is wanted, so it counts as already sent.
    bool signalled = options.signalAfterMs == 0;
    bool exited = false;
    int status = 0;
    // A terminal gives no end of file while the program lives, so its end is watched too:
    // once it has ended, what is left is read and the streams are done.
    while (streams[0].open || streams[1].open) {
        std::vector<pollfd> fds;
        for (const Stream& stream : streams) {
            if (stream.open) {
                fds.push_back({stream.fd, POLLIN, 0});
            }
        }
        if (inWrite >= 0 && written < options.input.size()) {
            fds.push_back({inWrite, POLLOUT, 0});
        }
        // The limit of 20 ms brings the loop round without any traffic, so that the signal, the
        // timeout and the program's end are noticed.
        poll(fds.data(), fds.size(), 20);
        const long long elapsed = NowMs() - start;
        if (!signalled && elapsed >= options.signalAfterMs) {
            kill(pid, options.signalToSend);
            signalled = true;
        }
        if (elapsed > kTimeoutMs && !exited) {
            kill(pid, SIGKILL);
        }
        if (inWrite >= 0 && written < options.input.size()) {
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
            char buffer[65536];
            ssize_t n;
            while (stream.open && (n = read(stream.fd, buffer, sizeof buffer)) > 0) {
                stream.text->append(buffer, static_cast<size_t>(n));
            }
            // A pipe ends with 0 and a terminal with an error; once the program has been reaped,
            // even EAGAIN closes the stream, since nothing more is awaited.
            if (stream.open && (n == 0 || (errno != EAGAIN && errno != EINTR) || exited)) {
                stream.open = false;
            }
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;  // one more round reads what is left
        }
    }
    // Both streams can end before waitpid has seen the exit, so the status may still have to be
    // collected.
    if (!exited) {
        waitpid(pid, &status, 0);
    }
    closeInput();
    for (const int fd : {out[0], err[0], outTerminal.primary, errTerminal.primary}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.termSignal = WTERMSIG(status);
    }
    return run;
}

// The text "a\r\n\nb" gives "a", "" and "b": empty lines inside count, but a final line break adds
// none. One carriage return is dropped because a terminal turns \n into \r\n.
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
