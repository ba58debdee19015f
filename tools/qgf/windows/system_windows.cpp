// qgf on Windows: consoles, folders through the A calls, the end of an interrupted run, and
// the way in of the worker processes that qgf starts from its own program file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform/win32/crash_guard.h"
#include "tools/qgf/system.h"
#include "tools/qgf/windows/workers_windows.h"

namespace {

// What a console program ended by Ctrl-C or Ctrl-Break ends with on Windows, so that the
// command interpreter stops a batch file as it does for any interrupted program.
constexpr UINT kControlCExit = 0xC000013A;

}  // namespace

void PrepareProcess() {
    InstallCrashGuard();
    // Every byte as it is: no 0A becomes 0D 0A on the way out, no 1A ends a read.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    // The progress counter redraws its line with the terminal's erase sequence, which a
    // console interprets once asked to.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
        SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | 0x0004);  // virtual terminal
    }
}

double MonotonicSeconds() {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A console, not merely a character device: NUL is one too, and images may go there.
bool IsTerminal(int fd) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void EndAsInterrupted(int stopSignal) {
    // A reader that went away ends the run quietly, with the status of a failure: Windows has
    // no signal for it.
    ExitProcess(stopSignal == kStopReaderGone ? 1 : kControlCExit);
}

bool RunAsWorker(int argc, char** argv, int& status) {
    if (argc < 2 || std::strcmp(argv[1], kWorkerArgument) != 0) {
        return false;
    }
    PrepareProcess();
    status = RunWorkerProcess(argc, argv);
    return true;
}

const char* PathLimitsText() {
    return " An output path of MAX_PATH (260)\n"
           "characters or more, or a name longer than 255 characters, is refused before\n"
           "anything is written.\n";
}

const char* ShownNamesText() {
    return " In every name qgf prints, control\n"
           "characters (bytes below 0x20, and 0x7F) and bytes that are no character of the\n"
           "ANSI code page are shown as \\xHH, for example \\x1b.\n";
}

std::string CommandLineWord(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_of(" \t\"&|<>^%()") == std::string::npos;
    return plain ? text : "\"" + text + "\"";
}

std::string LogFilterCommand(const std::string& log, const char* status) {
    return "findstr /l /c:\"\\\"status\\\":\\\"" + std::string(status) + "\\\"\" " +
           CommandLineWord(log);
}
