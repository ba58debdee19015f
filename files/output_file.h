// A file being written that replaces its target only once every byte is on disk: the
// bytes go to a new temporary file beside the target, which is renamed over it at the
// end. A failure at any point leaves the previous file as it was and no partial file.
// Writes are gathered and handed to the system a batch at a time, without copying.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <string>

struct OutputFile {
    int fd = -1;
    std::string target;
    std::string temporary;  // empty when writing straight to the target (a device)
    iovec pending[256];
    int pendingCount = 0;
};

// false when the file cannot be created.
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
