// The output file on POSIX systems: descriptors relative to the target's folder, so that
// every step acts on the folder and the file that were judged, whatever is renamed meanwhile.
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/posix/gathered_write.h"
#include "port/file_system.h"
#include "port/temporary_file_name.h"

namespace {

// What an open output holds, in the room its OutputFile keeps for it.
struct PosixOutput {
    int fd = -1;           // where the bytes go: the temporary file, the scratch file, a device
    int folder = -1;       // the folder that holds the target (a path-only descriptor)
    int target = -1;       // the target open for writing, for a rewrite in place
    bool inPlace = false;  // fd is a scratch file without a name, copied into the target
    char name[NAME_MAX + 1] = {};             // the target's name in `folder`
    char temporary[kTemporaryNameSize] = {};  // its name in `folder`; empty: in place
    bool replaces = false;                    // the temporary file takes the place of a file
    uid_t owner = 0;                          // the replaced file's, given to the new one
    gid_t group = 0;
    mode_t mode = 0;
    iovec pending[256];
    int pendingCount = 0;
};
static_assert(sizeof(PosixOutput) <= kOutputFileStateSize);
static_assert(alignof(PosixOutput) <= alignof(std::max_align_t));

PosixOutput& StateOf(OutputFile& file) {
    return *std::launder(reinterpret_cast<PosixOutput*>(file.state));
}

// The kernel gives up after as many links in a row.
constexpr int kMaxLinks = 40;

// Every descriptor is closed on exec, and no open can wait: not for a pipe's reader, a
// lease's breaker or a device, and a terminal never becomes the controlling one.
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
// Readable too: where the folder refuses the rename, the bytes are copied out of it.
constexpr int kCreateFlags =
    O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_CREAT | O_EXCL;
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool SameNode(int fd, const struct stat& expected) {
    struct stat info;
    return fstat(fd, &info) == 0 && info.st_dev == expected.st_dev &&
           info.st_ino == expected.st_ino;
}

// Opens the folder part of `path` (relative to `base` unless absolute) as a path-only
// descriptor and copies the last part into `name`. The kernel resolves the folder part,
// links included, exactly as a plain open would.
bool OpenFolderOf(int base, const char* path, int& folder, char* name) {
    const char* slash = std::strrchr(path, '/');
    const char* last = slash == nullptr ? path : slash + 1;
    if (std::strlen(last) > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    char folderPath[PATH_MAX];
    if (slash == nullptr) {
        std::strcpy(folderPath, ".");
    } else if (slash == path) {
        std::strcpy(folderPath, "/");
    } else {
        const size_t length = static_cast<size_t>(slash - path);
        if (length >= sizeof folderPath) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(folderPath, path, length);
        folderPath[length] = '\0';
    }
    folder = openat(base, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    std::strcpy(name, last);
    return true;
}

// The kernel's protected-symlinks rule: in a sticky folder that everyone may write in, a
// link is followed only by its owner, or when the folder's owner made it. Anyone else
// could have planted it there to turn a save onto a file of the one who follows it.
bool MayFollow(int folder, const struct stat& link) {
    struct stat info;
    if (fstat(folder, &info) != 0) {
        return false;
    }
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// What a plain open of the path would reach: `folder` and `name` of the file after the
// links that end the path, `node` that file (-1 when there is none yet) with its `info`,
// and `links`, how many links led there.
struct Landing {
    int folder = -1;
    char name[NAME_MAX + 1] = {};
    int node = -1;
    struct stat info = {};
    int links = 0;
};

void Release(Landing& landing) {
    CloseIfOpen(landing.node);
    CloseIfOpen(landing.folder);
}

bool Land(const char* path, Landing& landing) {
    if (!OpenFolderOf(AT_FDCWD, path, landing.folder, landing.name)) {
        return false;
    }
    for (;;) {
        landing.node = openat(landing.folder, landing.name, kLookFlags);
        if (landing.node < 0) {
            return errno == ENOENT;  // nothing there yet: a new file
        }
        if (fstat(landing.node, &landing.info) != 0) {
            return false;
        }
        if (!S_ISLNK(landing.info.st_mode)) {
            return true;
        }
        if (++landing.links > kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        if (!MayFollow(landing.folder, landing.info)) {
            errno = EACCES;
            return false;
        }
        // Read through the descriptor, so that the text is that of the link just judged.
        char text[PATH_MAX];
        const ssize_t length = readlinkat(landing.node, "", text, sizeof text);
        CloseIfOpen(landing.node);
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) >= sizeof text) {
            errno = ENAMETOOLONG;
            return false;
        }
        text[length] = '\0';
        int next = -1;
        const bool opened = OpenFolderOf(landing.folder, text, next, landing.name);
        CloseIfOpen(landing.folder);
        landing.folder = next;
        if (!opened) {
            return false;
        }
    }
}

// Six letters or digits, from the system's random source or, where that has nothing to
// give yet, from the clock and a count.
void RandomLetters(char* at) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[kTemporaryRandomLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned count = 0;
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u + ++count;
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(mix >> 56);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
        at[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    }
}

// Creates a temporary file in `out.folder` under a fresh name. A file that will replace
// another starts readable by the user alone and takes the old file's bits at the end; a
// new file gets the bits a plain open would give it (umask, a folder's default ACL).
bool CreateTemporary(PosixOutput& out, mode_t mode) {
    char name[kTemporaryNameSize];
    for (int attempt = 0; attempt < 100; ++attempt) {
        char letters[kTemporaryRandomLength];
        RandomLetters(letters);
        MakeTemporaryName(name, static_cast<long>(getpid()), letters);
        out.fd = openat(out.folder, name, kCreateFlags, mode);
        if (out.fd >= 0) {
            std::strcpy(out.temporary, name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// A device written straight, only when the path names its node: a link that turns a save
// onto a disk or a terminal would destroy or show what nobody chose.
bool OpenDevice(PosixOutput& out, const Landing& landing) {
    if (landing.links > 0) {
        errno = EACCES;
        return false;
    }
    out.fd = openat(out.folder, out.name, kWriteFlags | O_TRUNC);
    if (out.fd >= 0 && !SameNode(out.fd, landing.info)) {
        CloseIfOpen(out.fd);
        errno = EAGAIN;  // the name changed under us
    }
    return out.fd >= 0;
}

// Whether the folder takes new names but lets none go (chattr +a): a temporary file made
// there could never be removed, nor renamed over the target.
bool AppendOnly(int folder) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (listing < 0) {
        return false;
    }
    int flags = 0;
    const bool known = ioctl(listing, FS_IOC_GETFLAGS, &flags) == 0;
    close(listing);
    return known && (flags & FS_APPEND_FL) != 0;
}

// A file without a name, for a picture that is to be copied into the target once it is
// whole: in the target's folder where it takes one (on the same disk, so that a full disk
// shows before the target is touched), else in the system's folder for temporary files.
// Without a name, it leaves nothing behind whatever happens.
bool OpenScratch(PosixOutput& out) {
    out.fd = openat(out.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (out.fd >= 0) {
        return true;
    }
    const char* system = getenv("TMPDIR");
    if (system == nullptr || system[0] != '/') {
        system = "/tmp";
    }
    out.fd = open(system, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (out.fd >= 0) {
        return true;
    }
    // A file system without unnamed files: a named one, its name removed at once.
    const int folder = open(system, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    char name[kTemporaryNameSize];
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        char letters[kTemporaryRandomLength];
        RandomLetters(letters);
        MakeTemporaryName(name, static_cast<long>(getpid()), letters);
        out.fd = openat(folder, name, kCreateFlags, 0600);
        if (out.fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (out.fd >= 0) {
        unlinkat(folder, name, 0);
    }
    close(folder);
    return out.fd >= 0;
}

bool OpenReplacement(PosixOutput& out, const Landing& landing) {
    // Opening the target itself asks the system whether this user may write it: modes,
    // ACLs, read-only mounts, immutable files and running programs all answer here.
    out.target = openat(out.folder, out.name, kWriteFlags);
    if (out.target < 0) {
        return false;
    }
    if (!SameNode(out.target, landing.info)) {
        CloseIfOpen(out.target);
        errno = EAGAIN;
        return false;
    }
    out.replaces = true;
    out.owner = landing.info.st_uid;
    out.group = landing.info.st_gid;
    out.mode = landing.info.st_mode & 0777;
    const bool renamable = landing.info.st_nlink == 1 && !AppendOnly(out.folder);
    if (renamable && CreateTemporary(out, 0600)) {
        return true;
    }
    if (renamable && errno != EACCES && errno != EPERM && errno != EROFS) {
        CloseIfOpen(out.target);
        return false;  // no room or no descriptors: writing in place would lose the file
    }
    // Hard links share the one file, and a folder closed to new files or to the removal
    // of one leaves no choice: the file is rewritten where it stands, as the plain writer
    // would, but only once the whole picture is in a scratch file and the room for it is
    // reserved, so that a full disk leaves the old file whole.
    out.replaces = false;
    out.inPlace = true;
    if (!OpenScratch(out)) {
        const int error = errno;
        CloseIfOpen(out.target);
        errno = error;
        return false;
    }
    return true;
}

// Removes the temporary file first of all, so that nothing is left even when the process
// dies while its failure is being told. False when it could not be removed.
bool Drop(PosixOutput& out) {
    bool removed = true;
    int error = 0;
    if (out.temporary[0] != '\0') {
        removed = unlinkat(out.folder, out.temporary, 0) == 0;
        error = errno;
        out.temporary[0] = '\0';
    }
    CloseIfOpen(out.fd);
    CloseIfOpen(out.target);
    CloseIfOpen(out.folder);
    out.pendingCount = 0;
    if (!removed) {
        errno = error;
    }
    return removed;
}

// Writes what is queued; on a write error the temporary file goes.
bool Flush(PosixOutput& out) {
    const int count = out.pendingCount;
    out.pendingCount = 0;
    if (WriteGathered(out.fd, out.pending, count)) {
        return true;
    }
    Drop(out);
    return false;
}

// The replaced file's owner and group where this user may give them (root always; anyone
// the group of a file of their own when they belong to it), and its permission bits
// without setuid, setgid and sticky, which a rewritten program must not keep.
void KeepIdentity(const PosixOutput& out) {
    if (fchown(out.fd, out.owner, out.group) != 0 &&
        fchown(out.fd, static_cast<uid_t>(-1), out.group) != 0) {
        // Neither may be given: the new file is this user's, in their group.
    }
    fchmod(out.fd, out.mode);
}

// Room in the file for `size` bytes from its start, its `old` bytes left as they are: a
// disk without the room refuses here, before anything of the file is overwritten.
bool Reserve(int fd, off_t old, off_t size) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) {
        return true;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;  // no room (ENOSPC, EDQUOT), or the file may not grow (EFBIG)
    }
    // A file system without fallocate: the room past the old end is taken by writing it;
    // given back if it cannot be had whole.
    static const char zeros[64 * 1024] = {};
    for (off_t at = old; at < size;) {
        const size_t piece = size - at < static_cast<off_t>(sizeof zeros)
                                 ? static_cast<size_t>(size - at)
                                 : sizeof zeros;
        const ssize_t put = pwrite(fd, zeros, piece, at);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            if (ftruncate(fd, old) != 0) {
                // The old bytes are there all the same; only the room past them stays.
            }
            errno = error;
            return false;
        }
        at += put;
    }
    return true;
}

// Copies the finished picture from `source` into the target, where it stands: a file of
// several names, a folder that takes no new file or lets none go, a target the folder would
// not let the finished file replace (a sticky folder and a file of another user, a file
// mounted on its own). The room is reserved first; the target loses setuid and setgid
// before its first new byte, as the new file of a rename would (the kernel strips them on a
// write only for a writer who could not have set them); then the bytes, then its length.
bool CopyInPlace(PosixOutput& out, int source) {
    struct stat from;
    struct stat to;
    if (fstat(source, &from) != 0 || fstat(out.target, &to) != 0 ||
        !Reserve(out.target, to.st_size, from.st_size)) {
        return false;
    }
    if ((to.st_mode & (S_ISUID | S_ISGID)) != 0 && fchmod(out.target, to.st_mode & 0777) != 0 &&
        errno != EPERM) {
        return false;
    }
    off_t offset = 0;
    if (lseek(out.target, 0, SEEK_SET) != 0) {
        return false;
    }
    while (offset < from.st_size) {
        const ssize_t copied =
            sendfile(out.target, source, &offset, static_cast<size_t>(from.st_size - offset));
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied <= 0) {
            return false;
        }
    }
    return ftruncate(out.target, from.st_size) == 0 && fsync(out.target) == 0;
}

// Set by DeferFolderSyncs: the program flushes its folders itself.
bool foldersDeferred = false;

// Flushes the folder that `folder` (any descriptor of it, path-only included) names. A
// folder this user may not read cannot be opened to be flushed, and some file systems
// flush none: neither is a failure of the save.
bool SyncFolderAt(int folder, const char* path) {
    const int fd = openat(folder, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES;
    }
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool PutInPlace(PosixOutput& out) {
    if (out.replaces) {
        KeepIdentity(out);
    }
    // On disk before it takes the name: after a crash the name holds the old file or
    // every byte of the new one, never an empty file.
    if (fsync(out.fd) != 0) {
        return false;
    }
    // A plain rename over the target, which the system does as one step; the folder then
    // holds the new name, which is on disk once the folder is.
    if (renameat(out.folder, out.temporary, out.folder, out.name) == 0) {
        out.temporary[0] = '\0';
        return foldersDeferred || SyncFolderAt(out.folder, ".");
    }
    const bool refused = errno == EPERM || errno == EACCES || errno == EBUSY;
    return refused && out.target >= 0 && CopyInPlace(out, out.fd);
}

}  // namespace

bool OpenOutput(OutputFile& file, const char* path) {
    PosixOutput& out = *new (file.state) PosixOutput{};
    file.opened = true;
    if (std::strlen(path) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    Landing landing;
    bool ok = Land(path, landing);
    if (ok && landing.name[0] == '\0') {
        errno = EISDIR;  // the path ends in a slash
        ok = false;
    }
    if (ok) {
        std::strcpy(out.name, landing.name);
        out.folder = landing.folder;
        landing.folder = -1;
        if (landing.node < 0) {
            ok = CreateTemporary(out, 0666);
        } else if (S_ISREG(landing.info.st_mode)) {
            ok = OpenReplacement(out, landing);
        } else if (S_ISCHR(landing.info.st_mode) || S_ISBLK(landing.info.st_mode)) {
            ok = OpenDevice(out, landing);
        } else {
            errno = S_ISDIR(landing.info.st_mode) ? EISDIR : ENXIO;  // a pipe, a socket
            ok = false;
        }
    }
    Release(landing);
    if (!ok) {
        const int error = errno;
        Drop(out);
        errno = error;
    }
    return ok;
}

bool WriteOutput(OutputFile& file, const void* data, size_t size) {
    if (!file.opened) {
        return false;
    }
    PosixOutput& out = StateOf(file);
    if (size == 0) {
        return true;
    }
    if (out.pendingCount == static_cast<int>(std::size(out.pending)) && !Flush(out)) {
        return false;
    }
    out.pending[out.pendingCount++] = {const_cast<void*>(data), size};
    return true;
}

bool FlushOutput(OutputFile& file) {
    return file.opened && Flush(StateOf(file));
}

bool CommitOutput(OutputFile& file) {
    if (!file.opened) {
        return false;
    }
    PosixOutput& out = StateOf(file);
    if (out.fd < 0 || !Flush(out)) {
        Drop(out);
        return false;
    }
    bool ok = true;
    if (out.temporary[0] != '\0') {
        ok = PutInPlace(out);
    } else if (out.inPlace) {
        ok = CopyInPlace(out, out.fd);
    }
    int error = errno;
    ok = close(out.fd) == 0 && ok;
    out.fd = -1;
    // A temporary file that stays would be a copy of the picture beside it: the save fails.
    if (!Drop(out)) {
        error = errno;
        ok = false;
    }
    errno = error;
    return ok;
}

void AbandonOutput(OutputFile& file) {
    if (file.opened) {
        Drop(StateOf(file));
    }
}

void DeferFolderSyncs() {
    foldersDeferred = true;
}

bool SyncFolder(const char* path) {
    return SyncFolderAt(AT_FDCWD, path);
}
