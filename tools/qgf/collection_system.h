// What a run over a collection asks of the system it runs on beside the file-system seam:
// the entries of a folder, a file's kind and times, a list to read the names of, a file read
// at an offset, and the separators of its paths. One implementation a system
// (collection_system_posix.cpp; windows/collection_system_windows.cpp), chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qgf/output_identity.h"

enum class EntryKind { File, Folder, Other };  // Other: a link not followed, a FIFO, a device

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    FileIdentity identity = {0, 0};  // of a folder, when links are followed
};

// The entries of the folder at `path` but "." and "..", each with its kind: a link is of no
// kind a walk takes unless `followLinks` (then it is what it names; a link to nothing is
// Other). The folder itself is opened without waiting, and only when it is no link unless
// `followLink` (it was none when it was found). false, with `error`, when it cannot be read.
bool ReadFolderEntries(const std::string& path, bool followLink, bool followLinks,
                       std::vector<FolderEntry>& entries, std::string& error);

// The identity of the folder a walk begins at, or {0, 0}.
FileIdentity FolderIdentity(const std::string& path);

// Whether `path` is a folder, a link to one too.
bool IsFolder(const std::string& path);

// Whether there is anything of this name (a link to nothing too), not following a last link.
bool NameExists(const std::string& path);

// The modification time of the file at `path` (links followed), in nanoseconds since an
// epoch of the system's; false when there is none.
bool ModificationTime(const std::string& path, int64_t& nanoseconds);

// The list of --files-from opened for reading ("-": standard input), or -1 with `error`:
// a file, a pipe or a terminal, and the null device; not a folder, nor another device.
int OpenListOfNames(const std::string& path, std::string& error);
void CloseListOfNames(int fd);

// Reads up to `size` bytes at `offset` of the file open as `fd`; the count, 0 at its end,
// or -1 on an error.
int64_t ReadAtOffset(int fd, uint64_t offset, void* data, size_t size);

// Whether the byte at `at` of a path is one of its separators: '/', and on Windows '\' too
// where it is no second byte of a double-byte character of the code page.
bool IsPathSeparatorAt(const std::string& path, size_t at);

// Whether `part`, the first part of a path, names a drive ("C:" on Windows), which a path
// kept under a folder leaves out.
bool IsDrivePart(const std::string& part);
