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

constexpr const char* kStreamKinds[] = {"qgf-input-", "qgf-output-"};
constexpr size_t kRandomLength = 6;  // the XXXXXX of mkostemp

// The pid's decimal digits at `at`, as the pattern writes them; the count, or 0.
size_t MatchPid(const char* at, long pid) {
    char digits[24];
    size_t count = 0;
    for (unsigned long rest = static_cast<unsigned long>(pid); count == 0 || rest != 0;
         rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    for (size_t i = 0; i < count; ++i) {
        if (at[i] != digits[count - 1 - i]) {
            return 0;
        }
    }
    return count;
}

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

std::string StreamCopyPattern(const char* kind) {
    return TemporaryDirectory() + "/qgf-" + kind + "-" + std::to_string(getpid()) + "-XXXXXX";
}

bool IsStreamCopyOf(const char* name, long pid) {
    if (pid <= 0) {
        return false;
    }
    for (const char* kind : kStreamKinds) {
        const size_t kindLength = std::strlen(kind);
        if (std::strncmp(name, kind, kindLength) != 0) {
            continue;
        }
        const char* at = name + kindLength;
        const size_t pidLength = MatchPid(at, pid);
        if (pidLength == 0 || at[pidLength] != '-') {
            return false;
        }
        return std::strlen(at + pidLength + 1) == kRandomLength;
    }
    return false;
}

void RemoveLeftoversIn(int folder, long pid) {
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
            at += entry->d_reclen;
        }
    }
}

void RemoveLeftoversOf(long pid, const Job& job) {
    if (!job.output.empty() && job.output != kStandardStream) {
        RemoveLeftoversInFolder(LandingOf(job.output).folder, pid);
    }
    if (job.input == kStandardStream || job.output == kStandardStream) {
        RemoveLeftoversInFolder(TemporaryDirectory(), pid);
    }
}
