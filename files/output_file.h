// A file being written that replaces its target only once every byte is on disk: the
// bytes go to a new temporary file beside the target, which is renamed over it at the
// end. A failure at any point leaves the previous file as it was and no partial file.
// Writes are gathered and handed to the system a batch at a time, without copying.
// Nothing here uses the heap, so a save can fail for want of memory only with a box.
#pragma once

#include <limits.h>
#include <sys/uio.h>

#include <cstddef>

// Room for the temporary name's directory part, slash and pattern behind a full path.
inline constexpr size_t kTemporaryNameSize = PATH_MAX + 64;

struct OutputFile {
    int fd = -1;
    char target[PATH_MAX] = {};
    char temporary[kTemporaryNameSize] = {};  // empty when writing straight to the target
    iovec pending[256];
    int pendingCount = 0;
};

// false when the file cannot be created, also for a path longer than PATH_MAX.
bool OpenOutput(OutputFile& out, const char* path);

// Queues `size` bytes, which must stay valid until the next flush. false on a write error.
bool WriteOutput(OutputFile& out, const void* data, size_t size);

// Writes what is queued. false on a write error.
bool FlushOutput(OutputFile& out);

// Writes the rest, closes the file and puts it in the target's place. false on failure,
// after which nothing of the new file is left.
bool CommitOutput(OutputFile& out);

// Closes and removes the unfinished file; the target is untouched.
void AbandonOutput(OutputFile& out);

// A temporary file is named ".aqview-PID-XXXXXX.tmp" (PID in decimal, X random), so that
// whoever supervises a process that dies mid-save can find and remove what it left.
// true when `fileName`, a name without its directory, is one of process `pid`.
bool IsTemporaryFileOf(const char* fileName, long pid);
