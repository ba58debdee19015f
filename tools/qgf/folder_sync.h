// The outputs' names on disk before the run says it is done. Each output is flushed before
// it takes its name, but the name lives in its folder, and a folder that is not flushed
// may lose it in a power cut even after a successful run. Each folder the run wrote into
// is flushed once, after the last of its files, not once a file; so is each folder that
// holds a folder the run made (a tree kept under -o DIR, -o DIR itself), whose name is as
// new as the files' names, and the folder of a log the run made.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/qgf/job_plan.h"

// The folders the run finds missing, to know after it which folders it made.
struct MissingFolders {
    std::set<std::string> missing;  // as paths, each folder above the first one there
    std::set<std::string> checked;
};

// Notes `folder` and the folders above it that are not there yet, up to the first that is.
void NoteMissingFolders(const std::string& folder, MissingFolders& folders);

// Notes the missing folders of the outputs of `jobs`, which the workers make as their first
// file needs them.
void NoteMissingFoldersOf(const std::vector<Job>& jobs, MissingFolders& folders);

// Flushes the folder of every output of `jobs` that was written, the folder above each
// folder on the way to it that was missing, and each folder of `others`: each folder once,
// however many names lead to it. false when one could not be flushed; `error` then says
// which and why.
bool SyncOutputFolders(const std::vector<Job>& jobs, const std::vector<bool>& written,
                       const MissingFolders& made, const std::vector<std::string>& others,
                       std::string& error);
