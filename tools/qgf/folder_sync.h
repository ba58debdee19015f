// The outputs' names on disk before the run says it is done. Each output is flushed before
// it takes its name, but the name lives in its folder, and a folder that is not flushed
// may lose it in a power cut even after a successful run. Each folder the run wrote into
// is flushed once, after the last of its files, not once a file.
#pragma once

#include <string>
#include <vector>

#include "tools/qgf/job_plan.h"

// Flushes the folder of every output of `jobs` that was written, each folder once, however
// many names lead to it. false when one could not be flushed; `error` then says which and
// why.
bool SyncOutputFolders(const std::vector<Job>& jobs, const std::vector<bool>& written,
                       std::string& error);
