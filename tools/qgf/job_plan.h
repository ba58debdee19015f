// What each file of a run becomes: its output's path, or why it must not be written.
#pragma once

#include <string>
#include <vector>

inline constexpr char kStandardStream[] = "-";

struct Job {
    std::string input;    // as given; "-" is standard input
    std::string output;   // "-" is standard output; empty for a command without outputs
    std::string refusal;  // not empty: the job fails with this detail and writes nothing
};

// The output of `input`: DIR/BASE`extension`, DIR being `outputDirectory` or, when that
// is empty, the input's own drive and directory. Empty when the input's path is too long
// to be split whole.
std::string OutputPath(const std::string& input, const std::string& outputDirectory,
                       const char* extension);

// A file of the run, and where its output goes.
struct Source {
    std::string input;         // the path to open; "-" is standard input
    std::string outputFolder;  // where the output goes; empty: beside the input
    std::string refusal;       // not empty: the job fails with this detail and writes nothing
};

// One job per source, each output in its source's folder. An output that is an input of the
// run (under any name), or that an earlier file of the run already writes (compared by the
// folder it lands in and its name there, so that no alias of a folder or link can hide it,
// and where it exists by the file itself, so that no second name of it can), is refused, so
// that no file is lost; so is an output whose path or name the system would not take whole.
std::vector<Job> PlanJobs(const std::vector<Source>& sources, const char* extension);

// The same for files whose outputs all go into `outputDirectory` (or beside each input).
std::vector<Job> PlanJobs(const std::vector<std::string>& files, const std::string& outputDirectory,
                          const char* extension);

// The name by which messages refer to the input.
std::string DisplayName(const Job& job);
