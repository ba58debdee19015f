/*
 * Finds and deletes the temporary files that one process left behind. RemoveLeftoversOf picks the
 * folders a job can have used, opens each one and hands it to RemoveLeftoversIn, which deletes the
 * entries whose names carry the pid.
 */
#include "tools/qgf/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "port/file_system.h"
#include "tools/qgf/output_landing.h"

namespace {

bool IsLeftoverOf(const char* name, long pid) {
    return IsTemporaryFileOf(name, pid) || IsStreamCopyOf(name, pid);
}

// Opens the folder for listing; -1 when it cannot be.
int OpenFolder(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

void RemoveLeftoversInFolder(const std::string& path, long pid) {
    const int folder = OpenFolder(path);
    if (folder >= 0) {
        RemoveLeftoversIn(folder, pid);
        close(folder);
    }
}

}  // namespace

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

// The result must keep the form IsStreamCopyOf tests, or the copies would not be found again: for
// kind "input" in process 4071, DIR/qgf-input-4071-XXXXXX.
std::string StreamCopyPattern(const char* kind) {
    return TemporaryDirectory() + "/qgf-" + kind + "-" + std::to_string(getpid()) + "-XXXXXX";
}

void RemoveLeftoversIn(int folder, long pid) {
    // Listing goes on from the descriptor's offset, so it is rewound to let one open folder be
    // searched more than once. The descriptor stays open; closing it is the caller's part.
    if (folder < 0 || lseek(folder, 0, SEEK_SET) < 0) {
        return;
    }
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const ssize_t got = getdents64(folder, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (IsLeftoverOf(entry->d_name, pid)) {
                unlinkat(folder, entry->d_name, 0);
            }
            // Records vary in length with their names, so each one gives the distance to the next.
            at += entry->d_reclen;
        }
    }
}

void RemoveLeftoversOf(long pid, const Job& job) {
    if (!job.output.empty() && job.output != kStandardStream) {
        // The writer's temporary file lies beside the file that the links lead to, which may be in
        // another folder than the output path names.
        RemoveLeftoversInFolder(LandingOf(job.output).folder, pid);
    }
    if (job.input == kStandardStream || job.output == kStandardStream) {
        RemoveLeftoversInFolder(TemporaryDirectory(), pid);
    }
}
