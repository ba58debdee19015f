/*
 * Reads folders, asks for the kind, identity and time of files, and opens lists of names, all
 * through POSIX calls. No state is kept between calls, and the functions with an `error` put the
 * reason of a failure there. A descriptor from OpenListOfNames is the caller's until
 * CloseListOfNames, which leaves standard input open.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/qgf/collection_system.h"

namespace {

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

EntryKind KindOfType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::File;
        case DT_DIR:
            return EntryKind::Folder;
        default:
            return EntryKind::Other;
    }
}

}  // namespace

bool ReadFolderEntries(const std::string& path, bool followLink, bool followLinks,
                       std::vector<FolderEntry>& entries, std::string& error) {
    const int noFollow = followLink ? 0 : O_NOFOLLOW;
    // O_DIRECTORY makes anything but a folder fail here, and O_NOFOLLOW a link in the last part of
    // the path, so a folder swapped for a link after it was listed is not entered.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | noFollow);
    DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
    if (folder == nullptr) {
        error = std::strerror(errno);
        // When fdopendir fails, the descriptor is still this function's to close. The reason is
        // taken first, since close may change errno.
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    // readdir returns null at the end and on an error alike, and only errno tells them apart, so
    // it is cleared before each call, after a `continue` too.
    errno = 0;
    for (const dirent* entry; (entry = readdir(folder)) != nullptr; errno = 0) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        FolderEntry child;
        child.name = entry->d_name;
        // The folder's own listing tells the kind, but of a link, and where it does not.
        const bool mustLook = entry->d_type == DT_UNKNOWN ||
                              (followLinks && entry->d_type == DT_LNK) ||
                              (followLinks && entry->d_type == DT_DIR);
        // With links followed, a folder is looked at although its kind is known, since only the
        // stat gives its identity. When the stat fails, as for a link to nothing, the entry is
        // still listed, as Other.
        if (mustLook) {
            struct stat info;
            const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
            if (fstatat(fd, entry->d_name, &info, flags) == 0) {
                child.kind = KindOf(info.st_mode);
                child.identity = {info.st_dev, info.st_ino};
            }
        } else {
            child.kind = KindOfType(entry->d_type);
        }
        entries.push_back(std::move(child));
    }
    // Saved before closedir, which may change errno and also closes `fd`. Entries read before an
    // error stay in `entries`.
    const int reason = errno;
    closedir(folder);
    if (reason != 0) {
        error = std::strerror(reason);
        return false;
    }
    return true;
}

FileIdentity FolderIdentity(const std::string& path) {
    FileIdentity identity = {0, 0};
    return IdentifyFile(path, identity) ? identity : FileIdentity{0, 0};
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NameExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool ModificationTime(const std::string& path, int64_t& nanoseconds) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    // Widened before the multiplication, so that a 32-bit time_t cannot overflow: 2 s and 5 ns
    // give 2000000005.
    nanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

int OpenListOfNames(const std::string& path, std::string& error) {
    const bool standardInput = path == "-";
    // A FIFO is read as a pipe is: its writer is waited for, as the user asked.
    const int fd =
        standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info;
    // The null device is known by its device number, so it is accepted under any name.
    struct stat null;
    if (fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = "a folder is no list of names";
    } else if (S_ISBLK(info.st_mode) ||
               (S_ISCHR(info.st_mode) && isatty(fd) == 0 &&
                !(stat("/dev/null", &null) == 0 && null.st_rdev == info.st_rdev))) {
        error = "a device is no list of names";  // /dev/zero would never end
    } else {
        return fd;
    }
    if (!standardInput) {
        close(fd);
    }
    return -1;
}

void CloseListOfNames(int fd) {
    if (fd != STDIN_FILENO) {
        close(fd);
    }
}

int64_t ReadAtOffset(int fd, uint64_t offset, void* data, size_t size) {
    for (;;) {
        // pread leaves the descriptor's own position alone, so a read that a signal broke off is
        // simply repeated at the same offset.
        const ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool IsPathSeparatorAt(const std::string& path, size_t at) {
    return path[at] == '/';
}

bool IsDrivePart(const std::string& /*part*/) {
    return false;
}
