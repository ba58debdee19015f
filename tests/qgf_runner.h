// Runs the qgf program as a user would: arguments, bytes on standard input, and standard
// output and error read back, each from a pipe or, when asked, from a terminal.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct QgfRun {
    int exitCode = -1;   // -1 when ended by a signal
    int termSignal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};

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
    long fileSizeLimit = 0;  // not 0: the largest file the program may write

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
};

QgfRun RunQgf(const std::vector<std::string>& arguments, const QgfOptions& options = QgfOptions());

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
