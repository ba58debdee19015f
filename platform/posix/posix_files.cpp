// Descriptors on POSIX systems: the regular file opened for reading, its size, and the
// loops that read and write every byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/gathered_write.h"
#include "port/file_system.h"

// Gives a descriptor only for a regular file. Without O_NONBLOCK, opening a pipe that has no
// writer would wait here, before the type check could turn it away.
int OpenRegularFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat itself failed, info is still all zeros and the error becomes EINVAL. The code
        // is kept in a local because close may overwrite errno.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool OpenFileSize(int fd, uint64_t* size) {
    struct stat info = {};
    if (fstat(fd, &info) != 0 || info.st_size < 0) {
        return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

// Returns less than size only when the file ends early. An error gives -1 even after some bytes
// have arrived. An interrupted read is tried again unless stopRequested says to stop; a null
// stopRequested means always try again.
int64_t ReadFully(int fd, void* data, size_t size, bool (*stopRequested)()) {
    auto* at = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t part = read(fd, at + got, size - got);
        if (part > 0) {
            got += static_cast<size_t>(part);
        } else if (part == 0) {
            break;
        } else if (errno != EINTR || (stopRequested != nullptr && stopRequested())) {
            return -1;
        }
    }
    return static_cast<int64_t>(got);
}

bool WriteGathered(int fd, iovec* parts, int count) {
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
        // Steps past the parts that went out whole, then trims the one cut short. With parts of 10
        // and 20 bytes and 15 written, the first is skipped, and the second moves on 5 bytes with
        // 15 left.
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

bool RewindFile(int fd) {
    return lseek(fd, 0, SEEK_SET) == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
    // The cast is needed because iovec has no const pointer; writev only reads through it. A size
    // of 0 passes no parts, which succeeds without a system call.
    iovec whole = {const_cast<void*>(data), size};
    return WriteGathered(fd, &whole, size > 0 ? 1 : 0);
}

void CloseFile(int fd) {
    if (fd >= 0) {
        close(fd);
    }
}
