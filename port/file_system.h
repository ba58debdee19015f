// The file system as the core and its programs use it: a regular file opened for reading
// without waiting, its size, reading and writing every byte, and the output file that
// replaces its target only once every byte is on disk. Like the rest of the platform, one
// implementation is linked into each program (platform/posix/ on Linux); descriptors are
// the C runtime's, which every system has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/temporary_file_name.h"

// ---- Reading and writing descriptors ----------------------------------------------

// A descriptor open for reading on the regular file at `path`, or -1 (with errno set) for
// anything else. Only a regular file can hold an image, and only reading one can never
// wait: a FIFO blocks its open until a writer comes and its reads until one writes, a
// device can block or never end, and a folder holds no bytes. The open itself never
// waits, and a terminal never becomes the controlling one.
int OpenRegularFile(const char* path);

// The size in bytes of the file open as `fd`; false when it cannot be told.
bool OpenFileSize(int fd, uint64_t* size);

// Reads until `size` bytes are in or the input ends: the count, or -1 on a read error.
// A read interrupted by a signal is taken up again, unless `stopRequested` is given and
// says that the signal asked to stop: then -1 with errno EINTR.
int64_t ReadFully(int fd, void* data, size_t size, bool (*stopRequested)() = nullptr);

// Back to the first byte of the file open as `fd`, for a second reading; false when the
// file cannot be read again from its start.
bool RewindFile(int fd);

// Writes every byte, going on after interruptions; false on an error, with errno set.
bool WriteAll(int fd, const void* data, size_t size);

void CloseFile(int fd);

// ---- Saving a file ------------------------------------------------------------------
//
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

// Room for what an open output holds, which only the implementation reads. The caller
// keeps it (on its stack), since a save takes nothing from the heap.
inline constexpr size_t kOutputFileStateSize = 8192;

struct OutputFile {
    alignas(alignof(std::max_align_t)) unsigned char state[kOutputFileStateSize];
    bool opened = false;  // set by OpenOutput; every other call is harmless without it
};

// false, with errno set, where the user's plain open for writing would be refused, for a
// target that is no regular file (a device named itself aside), for a link that would not
// be followed, and for a path longer than the system takes. Nothing is left open or
// created then.
bool OpenOutput(OutputFile& out, const char* path);

// Queues `size` bytes, which must stay valid until the next flush. false on a write error.
bool WriteOutput(OutputFile& out, const void* data, size_t size);

// Writes what is queued. false on a write error, after which the temporary file is gone.
bool FlushOutput(OutputFile& out);

// Writes the rest, flushes it to disk and puts the file in the target's place, and then
// flushes the folder, so that the new name, too, survives a crash (unless the program
// flushes its folders itself: see DeferFolderSyncs). false on failure, after which nothing
// of the new file is left and the target is as it was (unless it was being written in
// place); false also, with the new file in place, when the folder could not be flushed.
bool CommitOutput(OutputFile& out);

// Closes and removes the unfinished file; the target is untouched (unless it was being
// written in place). Harmless after any other call, also twice.
void AbandonOutput(OutputFile& out);

// A temporary file is named ".aqview-PID-XXXXXX.tmp" (PID in decimal, X random), so that
// whoever supervises a process that dies mid-save can find and remove what it left.
// true when `fileName`, a name without its directory, is one of process `pid`. Plain
// comparisons only, so that a signal handler may call it. The same rule on every system
// (port/temporary_file_name.h), so it is not each implementation's to define.
inline bool IsTemporaryFileOf(const char* fileName, long pid) {
    return MatchesTemporaryName(fileName, pid);
}

// A program that writes many files flushes each folder it wrote into once, before it says
// it is done (SyncFolder), instead of once a file: called once where it starts, this has
// CommitOutput leave the folder to it.
void DeferFolderSyncs();

// Flushes the folder at `path` to disk, so that the names of the files put into it survive
// a crash. true also where the file system keeps its folders on disk by itself or cannot
// flush one; false, with errno set, on an error.
bool SyncFolder(const char* path);

// ---- Limits -------------------------------------------------------------------------

// A program that writes files must outlive a file size limit (RLIMIT_FSIZE). By default
// the system ends the process with SIGXFSZ at the write that crosses the limit, before
// the writer can show its box and remove its temporary file; ignored, the signal turns
// into a write that fails with EFBIG, which the writer reports like any other. Call once
// where a program starts (the viewer and every tool), before any file is saved.
void IgnoreFileSizeSignal();
