#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr char kPrefix[] = ".aqview-";
constexpr char kRandomPart[] = "-XXXXXX";
constexpr char kSuffix[] = ".tmp";
// The slash, the prefix, a pid of up to 20 digits, the random part, the suffix and a zero.
constexpr size_t kTemporaryNameLength =
    1 + (sizeof kPrefix - 1) + 20 + (sizeof kRandomPart - 1) + (sizeof kSuffix - 1) + 1;
static_assert(PATH_MAX + kTemporaryNameLength <= kTemporaryNameSize);

mode_t DefaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The name of a new temporary file in the directory of `target`, "." when it names none.
void TemporaryNameBeside(const char* target, char* name) {
    const char* slash = std::strrchr(target, '/');
    size_t length = 0;
    if (slash == nullptr) {
        name[length++] = '.';
    } else {
        // Up to the last slash, which the pattern brings back.
        length = static_cast<size_t>(slash - target);
        std::memcpy(name, target, length);
    }
    std::snprintf(name + length, kTemporaryNameLength, "/%s%ld%s%s", kPrefix,
                  static_cast<long>(getpid()), kRandomPart, kSuffix);
}

bool WriteAll(int fd, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t written = writev(fd, parts, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        size_t left = static_cast<size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// Puts the finished file in the target's place, atomically. An existing target is
// exchanged with it and then removed: renaming over a file makes ext4 start writing the
// new file back at once (its guard for programs that replace files without syncing),
// which more than doubles the cost of a save, and the exchange is just as atomic.
bool PutInPlace(const char* temporary, const char* target) {
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
        unlink(temporary);  // the previous file, now under the temporary name
        return true;
    }
    return rename(temporary, target) == 0;  // no target yet, or no exchange
}

}  // namespace

bool OpenOutput(OutputFile& out, const char* path) {
    out.fd = -1;
    out.pendingCount = 0;
    out.temporary[0] = '\0';
    if (std::strlen(path) >= sizeof out.target) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(out.target, path);

    // Through a symbolic link the file it names is replaced, as an in-place write would.
    struct stat info;
    char resolved[PATH_MAX];
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && realpath(path, resolved) != nullptr) {
        std::strcpy(out.target, resolved);
    }
    mode_t mode = DefaultMode();
    if (stat(out.target, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe has no content to lose, and cannot be replaced by renaming.
            out.fd = open(out.target, O_WRONLY | O_TRUNC | O_CLOEXEC);
            return out.fd >= 0;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    char temporary[kTemporaryNameSize];
    TemporaryNameBeside(out.target, temporary);
    out.fd = mkostemps(temporary, sizeof kSuffix - 1, O_CLOEXEC);
    if (out.fd < 0) {
        return false;
    }
    std::strcpy(out.temporary, temporary);
    fchmod(out.fd, mode);
    return true;
}

bool WriteOutput(OutputFile& out, const void* data, size_t size) {
    if (size == 0) {
        return true;
    }
    if (out.pendingCount == static_cast<int>(std::size(out.pending)) && !FlushOutput(out)) {
        return false;
    }
    out.pending[out.pendingCount++] = {const_cast<void*>(data), size};
    return true;
}

bool FlushOutput(OutputFile& out) {
    const int count = out.pendingCount;
    out.pendingCount = 0;
    return WriteAll(out.fd, out.pending, count);
}

bool CommitOutput(OutputFile& out) {
    bool ok = FlushOutput(out);
    ok = close(out.fd) == 0 && ok;
    out.fd = -1;
    if (out.temporary[0] == '\0') {
        return ok;
    }
    if (ok && PutInPlace(out.temporary, out.target)) {
        out.temporary[0] = '\0';
        return true;
    }
    unlink(out.temporary);
    out.temporary[0] = '\0';
    return false;
}

void AbandonOutput(OutputFile& out) {
    if (out.fd >= 0) {
        close(out.fd);
        out.fd = -1;
    }
    if (out.temporary[0] != '\0') {
        unlink(out.temporary);
        out.temporary[0] = '\0';
    }
    out.pendingCount = 0;
}

bool IsTemporaryFileOf(const char* fileName, long pid) {
    char expected[kTemporaryNameLength];
    const int length = std::snprintf(expected, sizeof expected, "%s%ld-", kPrefix, pid);
    const size_t head = static_cast<size_t>(length);
    const size_t total = std::strlen(fileName);
    const size_t randomLength = sizeof kRandomPart - 2;  // without its dash
    if (total != head + randomLength + sizeof kSuffix - 1 ||
        std::strncmp(fileName, expected, head) != 0) {
        return false;
    }
    return std::strcmp(fileName + head + randomLength, kSuffix) == 0;
}
