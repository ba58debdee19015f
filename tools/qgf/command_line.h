// The qgf command line: a command, its options and its files.
#pragma once

#include <string>
#include <vector>

#include "tools/qgf/shard.h"
#include "tools/qgf/skip_rule.h"

enum class Command { Bmp, Png, Make, Info };

struct CommandLine {
    Command command = Command::Bmp;
    std::string outputDirectory;  // empty: each output goes beside its input
    int workers = 1;
    std::vector<std::string> files;  // "-": standard input and standard output
    std::string listFile;            // --files-from; "-" is standard input; empty: none
    bool nulSeparated = false;       // -0
    bool recursive = false;          // -r
    bool followLinks = false;        // -L
    OutputRule outputRule = OutputRule::Replace;  // -n, -u
    std::string logFile;                          // --log
    Shard shard;                                  // --shard
    bool json = false;                            // info --json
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
