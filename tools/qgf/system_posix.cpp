/*
 * Answers with POSIX calls what a run asks of its system, and builds shell text for the commands
 * shown to the user. LogFilterCommand relies on CommandLineWord to keep a log's path one word.
 */
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include "port/file_system.h"
#include "tools/qgf/system.h"

void PrepareProcess() {
    IgnoreFileSizeSignal();
}

double MonotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool IsTerminal(int fd) {
    return isatty(fd) != 0;
}

bool PathExists(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to nothing counts as absent.
    return stat(path.c_str(), &info) == 0;
}

void EndAsInterrupted(int stopSignal) {
    // With the default action back, the raise ends the process by the signal itself, which a
    // calling shell can tell from a plain exit. Should raise return, the exit status follows the
    // shell convention: 130 for SIGINT, which is 2.
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
    _exit(128 + stopSignal);
}

// Workers are forked: none is ever started from the command line.
bool RunAsWorker(int /*argc*/, char** /*argv*/, int& /*status*/) {
    return false;
}

const char* PathLimitsText() {
    return " An output path of PATH_MAX (4096) bytes or\n"
           "more, or a name longer than 255 bytes, is refused before anything is written.\n";
}

const char* ShownNamesText() {
    return " In every name qgf prints, control\n"
           "characters (bytes below 0x20, 0x7F, the C1 controls U+0080-U+009F) and bytes\n"
           "that are not UTF-8 are shown as \\xHH, for example \\x1b, and a backslash as \\\\.\n";
}

std::string CommandLineWord(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_./:=@%+,-") == std::string::npos;
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot stand inside single quotes, so each one closes them, adds an
        // escaped quote and opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string LogFilterCommand(const std::string& log, const char* status) {
    // The pattern must match RecordLine's spelling exactly, with no space after the colon.
    return "grep '\"status\":\"" + std::string(status) + "\"' " + CommandLineWord(log);
}
