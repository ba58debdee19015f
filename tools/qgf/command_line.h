// The qgf command line: a command, its options and its files.
#pragma once

#include <string>
#include <vector>

enum class Command { Bmp, Png, Make, Info };

struct CommandLine {
    Command command = Command::Bmp;
    std::string outputDirectory;  // empty: each output goes beside its input
    int workers = 1;
    std::vector<std::string> files;  // "-": standard input and standard output
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Fills `line`, or `error` with what is wrong. `defaultWorkers` is what -j stands for
// when it is not given.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, int defaultWorkers,
                              CommandLine& line, std::string& error);

// The --help text, naming the default number of workers.
std::string UsageText(int defaultWorkers);

// The --version text.
std::string VersionText();

// The command's name as typed, for messages.
const char* CommandName(Command command);
