// A file being written, which goes only where the user's own plain open for writing would
// go and which replaces its target only once every byte is on disk.
//
// Where it may write: wherever open(path, O_WRONLY | O_CREAT | O_TRUNC) by this user would
// succeed, and nowhere else. A link at the end of the path is followed only where the
// kernel's protected-symlinks rule would follow it (whatever the system's setting says),
// so a link planted in a shared sticky folder cannot aim a save at someone else's file.
// Only regular files are written; a device is written only when the path names the device
// node itself, and a pipe never (nothing opened can wait for a reader).
//
// How it replaces: the bytes go to a new temporary file beside the target, which is
// flushed to disk and then renamed over the target, so that after a crash the target is
// the old file or the new one. The new file takes the old one's owner and group where the
// user may give them, and its permission bits without setuid, setgid and sticky. Two
// cases are rewritten in place instead, as the plain writer would, and a crash during
// them can leave the target partly written: a file with more than one hard link (a new
// file would cut it off from its other names), and a file whose folder does not let the
// user add a file or replace that one (a writable file in a read-only or shared folder).
//
// A failure removes the temporary file at once, before anyone is told. Writes are
// gathered and handed to the system a batch at a time, without copying. Nothing here
// uses the heap, so a save can fail for want of memory only with a box.
#pragma once

#include <limits.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

// ".aqview-", a pid of up to 20 digits, "-XXXXXX", ".tmp" and the terminating zero.
inline constexpr size_t kTemporaryNameLength = 8 + 20 + 7 + 4 + 1;

struct OutputFile {
    int fd = -1;      // where the bytes go: the temporary file, or the target itself
    int folder = -1;  // the folder that holds the target (a path-only descriptor)
    int target = -1;  // the target open for writing, for a rewrite in place when renaming fails
    char name[NAME_MAX + 1] = {};               // the target's name in `folder`
    char temporary[kTemporaryNameLength] = {};  // its name in `folder`; empty: in place
    bool replaces = false;                      // the temporary file takes the place of a file
    uid_t owner = 0;                            // the replaced file's, given to the new one
    gid_t group = 0;
    mode_t mode = 0;
    iovec pending[256];
    int pendingCount = 0;
};

// false, with errno set, where the user's plain open for writing would be refused, for a
// target that is no regular file (a device named itself aside), for a link that would not
// be followed, and for a path longer than PATH_MAX. Nothing is left open or created then.
bool OpenOutput(OutputFile& out, const char* path);

// Queues `size` bytes, which must stay valid until the next flush. false on a write error.
bool WriteOutput(OutputFile& out, const void* data, size_t size);

// Writes what is queued. false on a write error, after which the temporary file is gone.
bool FlushOutput(OutputFile& out);

// Writes the rest, flushes it to disk and puts the file in the target's place. false on
// failure, after which nothing of the new file is left and the target is as it was
// (unless it was being written in place).
bool CommitOutput(OutputFile& out);

// Closes and removes the unfinished file; the target is untouched (unless it was being
// written in place). Harmless after any other call, also twice.
void AbandonOutput(OutputFile& out);

// A temporary file is named ".aqview-PID-XXXXXX.tmp" (PID in decimal, X random), so that
// whoever supervises a process that dies mid-save can find and remove what it left.
// true when `fileName`, a name without its directory, is one of process `pid`.
bool IsTemporaryFileOf(const char* fileName, long pid);
