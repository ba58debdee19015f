#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

mode_t DefaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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
bool PutInPlace(const std::string& temporary, const std::string& target) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(temporary.c_str());  // the previous file, now under the temporary name
        return true;
    }
    return rename(temporary.c_str(), target.c_str()) == 0;  // no target yet, or no exchange
}

}  // namespace

bool OpenOutput(OutputFile& out, const char* path) {
    out.fd = -1;
    out.pendingCount = 0;
    out.target = path;
    out.temporary.clear();

    // Through a symbolic link the file it names is replaced, as an in-place write would.
    struct stat info;
    char resolved[PATH_MAX];
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && realpath(path, resolved) != nullptr) {
        out.target = resolved;
    }
    mode_t mode = DefaultMode();
    if (stat(out.target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe has no content to lose, and cannot be replaced by renaming.
            out.fd = open(out.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return out.fd >= 0;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    std::string temporary = DirectoryOf(out.target) + "/.aqview-XXXXXX.tmp";
    out.fd = mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (out.fd < 0) {
        return false;
    }
    out.temporary = temporary;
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
    if (out.temporary.empty()) {
        return ok;
    }
    if (ok && PutInPlace(out.temporary, out.target)) {
        out.temporary.clear();
        return true;
    }
    unlink(out.temporary.c_str());
    out.temporary.clear();
    return false;
}

void AbandonOutput(OutputFile& out) {
    if (out.fd >= 0) {
        close(out.fd);
        out.fd = -1;
    }
    if (!out.temporary.empty()) {
        unlink(out.temporary.c_str());
        out.temporary.clear();
    }
    out.pendingCount = 0;
}
