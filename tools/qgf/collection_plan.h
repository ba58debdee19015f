// What a run converts: the files named on its command line, the names of its list
// (--files-from) and, with -r, the files under each folder among them, cut to its shard
// (--shard) and each file once. Where each output goes follows cp, rsync and cpio:
// - a file named on the command line: into -o DIR, or beside itself;
// - a name of a list keeps its folders under -o DIR, as rsync's --files-from and
//   find | cpio -p do ("2024/05/photo.QGF" gives DIR/2024/05/photo.BMP), a leading "/" or
//   "../" dropped; without -o, beside itself;
// - a file under a folder given with -r keeps its path below that folder under DIR (that
//   folder's own path too when it came from a list), so that same-named files of different
//   folders never meet; without -o, beside itself;
// - a record of a qgf log: into the folder its output went to before.
#pragma once

#include <string>
#include <vector>

#include "tools/qgf/file_list.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/shard.h"
#include "tools/qgf/skip_rule.h"
#include "tools/qgf/tree_walk.h"

struct CollectionRequest {
    std::vector<std::string> named;         // the command line's files, in their order
    std::vector<ListedName> listed;         // the list's, after them
    std::string outputDirectory;            // -o DIR; empty: beside each input
    bool recursive = false;                 // -r
    bool followLinks = false;               // -L
    TreeFileKind kind = TreeFileKind::Qgf;  // what the files of a tree are taken by
    Shard shard;
    const char* extension = nullptr;              // of the outputs; none for info
    OutputRule outputRule = OutputRule::Replace;  // -n, -u
};

// A file left as it is by -n or -u, and the output that made it so.
struct SkippedFile {
    std::string input;
    std::string output;
};

struct Collection {
    std::vector<Source> sources;
    std::vector<SkippedFile> skipped;  // in the order they came, not among the sources
};

// The run's files in their order: the command line's, then the list's, each folder's
// files where the folder stands. A file reached twice for the same output (a folder that
// find lists with its files, a list given twice) is taken once, at its first place; only
// the command line's own names are taken as often as they are given, as always. A file
// whose output -n or -u leaves is skipped before anything else is looked at.
Collection CollectSources(const CollectionRequest& request);

// The part of a name that the shards are split by: the output's path below -o DIR or
// below the folder walked (the input's for info), so that machines that reach the same
// tree under different paths split it alike, and outputs that would be one file land in
// the same shard, where the run refuses the second as one run does.
std::string ShardKeyOf(const Source& source, const std::string& below,
                       const CollectionRequest& request);

// A listed name as it is kept under -o DIR: without "." parts, a leading "/" or "../", or
// parts that ".." takes back.
std::string KeptPath(const std::string& name);
