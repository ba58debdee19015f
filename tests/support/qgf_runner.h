// Runs the qgf program as a user would: arguments, bytes on standard input, and standard
// output and error read back, each from a pipe or, when asked, from a terminal. The program
// runs in a process group of its own, so that a test can interrupt it as a terminal's Ctrl-C
// does and can see whether any of its processes outlives it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct QgfRun {
    int exitCode = -1;   // -1 when ended by a signal
    int termSignal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
    // A process of the run still held standard output or error open some seconds after the
    // program itself had ended (it was then killed).
    bool outlived = false;
};

// What a watcher sees of the running program at each look: at least every 20 ms, and at
// once when something happens in the watched folder.
struct QgfMoment {
    pid_t pid = 0;  // the program's, which is also its process group's
    long long elapsedMs = 0;
    bool outputWaiting = false;        // bytes wait unread in standard output's pipe
    std::vector<std::string> created;  // names made in the watched folder since the last look
    std::vector<std::string> removed;  // names removed from it since the last look
    bool releaseStreams = false;       // set by the watcher: read the held streams from now on
};
using QgfWatcher = std::function<void(QgfMoment&)>;

// How the program is run; each setter gives the options back, to be chained.
struct QgfOptions {
    std::string input;                     // written to standard input, then closed
    bool keepInputOpen = false;            // standard input stays open (and empty)
    bool outputClosed = false;             // nothing reads standard output
    bool errTerminal = false;              // standard error is a terminal
    bool outTerminal = false;              // standard output is a terminal
    std::string outFile;                   // not empty: standard output is this file
    std::string directory;                 // the working directory; empty: the test's own
    std::vector<std::string> environment;  // NAME=value added to the environment
    int signalAfterMs = 0;                 // sends `signalToSend` this long after the start
    int signalToSend = 0;
    long fileSizeLimit = 0;        // not 0: the largest file the program may write
    long long timeoutMs = 120000;  // a run that takes longer has hung: it is killed
    bool holdStreams = false;      // standard output and error are not read until released
    QgfWatcher watcher;
    std::string watchedFolder;  // where the watcher sees files made and removed

    QgfOptions& Input(std::string bytes) {
        input = std::move(bytes);
        return *this;
    }
    QgfOptions& InputKeptOpen() {
        keepInputOpen = true;
        return *this;
    }
    QgfOptions& NobodyReadingOutput() {
        outputClosed = true;
        return *this;
    }
    QgfOptions& ErrorOnTerminal() {
        errTerminal = true;
        return *this;
    }
    QgfOptions& OutputOnTerminal() {
        outTerminal = true;
        return *this;
    }
    QgfOptions& OutputTo(std::string path) {
        outFile = std::move(path);
        return *this;
    }
    QgfOptions& In(std::string path) {
        directory = std::move(path);
        return *this;
    }
    QgfOptions& Setting(std::string nameAndValue) {
        environment.push_back(std::move(nameAndValue));
        return *this;
    }
    QgfOptions& FileSizeLimit(long bytes) {
        fileSizeLimit = bytes;
        return *this;
    }
    QgfOptions& Signal(int signal, int afterMs) {
        signalToSend = signal;
        signalAfterMs = afterMs;
        return *this;
    }
    // For a run that would hang on a fault: it fails after this long instead.
    QgfOptions& Timeout(long long ms) {
        timeoutMs = ms;
        return *this;
    }
    // The pipes of standard output and error fill up and stay full, so that every writer
    // blocks, until the watcher releases them. Once the program has ended they are read
    // when every writer has closed them (or has been killed for outliving it).
    QgfOptions& HoldStreams() {
        holdStreams = true;
        return *this;
    }
    QgfOptions& Watch(QgfWatcher watch, std::string folder = std::string()) {
        watcher = std::move(watch);
        watchedFolder = std::move(folder);
        return *this;
    }
};

QgfRun RunQgf(const std::vector<std::string>& arguments, const QgfOptions& options = QgfOptions());

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// The processes whose parent is `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid);

// Waits until the process is in one of `states` (as /proc shows them: "T" stopped, "Z"
// ended but not yet collected) or gone; false when it is not after some seconds.
bool AwaitState(pid_t pid, const char* states);
