// What qgf asks of the system it runs on beside the file-system seam: terminals, folders,
// how a process ends when interrupted, and the workers' own way in. One implementation a
// system (system_posix.cpp; windows/system_windows.cpp), chosen by the build.
#pragma once

#include <string>

// Set-up of the process before anything else: what the system delivers by default that
// would end it before the writer can report (a file size limit), or what its console does.
void PrepareProcess();

// A clock that only goes forward, in seconds since some moment: for the time files take.
double MonotonicSeconds();

// true when the descriptor is a terminal (a console on Windows).
bool IsTerminal(int fd);

// true when `path` names anything (IsFolder, in collection_system.h: a folder).
bool PathExists(const std::string& path);

// Ends the process as a program that the interruption `stopSignal` ended, so that a calling
// script stops too.
[[noreturn]] void EndAsInterrupted(int stopSignal);

// true when this process was started as a worker of another qgf: it has then done its share
// of that run, and `status` is its exit status. false for a process that a user started.
bool RunAsWorker(int argc, char** argv, int& status);

// `text` as one word of a command line in the system's own shell: as it is when nothing in
// it is special, else quoted (single quotes for a POSIX shell, double quotes for cmd.exe).
std::string CommandLineWord(const std::string& text);

// The command that picks the records of one status out of a qgf log, for the way to go on
// with them: grep on POSIX, findstr on Windows.
std::string LogFilterCommand(const std::string& log, const char* status);

// The help's sentences about what differs between systems, each beginning with a space
// and ending with a line break: the limits of output paths, and how names are shown.
const char* PathLimitsText();
const char* ShownNamesText();
