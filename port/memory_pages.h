// The pages behind the process's own memory, as the loader manages them while it decodes:
// pages of the file's image that the decoder has read are given back to the system at once,
// and pages that the decoder is about to write are backed with memory ahead of it. Like the
// file system (port/file_system.h), one implementation is linked into each program, in
// the same library (platform/posix/ on Linux, platform/windows_files/ on Windows).
//
// Both calls take whole pages: `start` and `bytes` are multiples of MemoryPageSize(), and
// the range lies wholly inside one block that the caller holds. Either may be refused or
// do nothing where the system has no such call; the caller's bytes that it may still read
// never change, so a refusal costs only memory or time, never a result.
#pragma once

#include <cstddef>

// The size of one page of memory, a power of two.
size_t MemoryPageSize();

// Lets the system take the pages back: their bytes are never read again, and what a later
// read of them would give is undefined (zeros on Linux). Writing them is still allowed and
// backs them with memory anew. false when the system refused; they are held as before then.
bool DiscardPages(void* start, size_t bytes);

// Has the system back the pages with memory now, as writing them would, without changing a
// byte of them: the writes that follow cost no page faults. false where the system cannot
// (Linux before 5.14, Windows), which changes nothing: the first writes fault as usual.
bool PrefaultPages(void* start, size_t bytes);
