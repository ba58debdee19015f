// The names of --files-from: one a line, or separated by NUL bytes (-0, as find -print0
// writes them). Names are bytes: nothing in them is taken away or changed but the
// separator. A line that is a record of a qgf log (--log) stands for the file it names and
// the folder its output went to, so that a filtered log resumes a run where it stopped.
#pragma once

#include <string>
#include <vector>

struct ListedName {
    std::string name;
    // From a log's record: the folder the record's output is in, which the output goes to
    // again ("" for beside the input); otherwise the output is placed as any listed name's.
    bool fromRecord = false;
    std::string recordFolder;
    // Not empty: this name cannot be converted, for this reason (too long a name).
    std::string problem;
};

// Reads every name from `fd` until its end: NUL-separated when `nulSeparated`, else one a
// line, where a line of a qgf log is read as its record. Empty names are left out. false,
// with `error` saying why and where, for a read error, a NUL byte in a list of lines (which
// a list made for -0 has), or a line that begins as a record but is not a whole one.
bool ReadFileList(int fd, bool nulSeparated, std::vector<ListedName>& names, std::string& error);

// Reads the list named `listFile` ("-": standard input) as ReadFileList does. A list may be
// a file, a pipe or a terminal, and /dev/null is the empty list; a folder or another device
// is none (/dev/zero would never end), and `error` says so.
bool ReadNamedList(const std::string& listFile, bool nulSeparated, std::vector<ListedName>& names,
                   std::string& error);

// How a record of a qgf log begins, which no plain name in a list does in practice.
inline constexpr char kRecordStart[] = "{\"input\":";
