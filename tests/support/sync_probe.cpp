// Every fsync of the process, written down before it is done: one line "folder DEV:INO" or
// "file DEV:INO" in the file that AQ_SYNC_LOG names, when it is set. Linked into a test
// program it takes the place of the C library's for that program's own calls; built as a
// module it is loaded into a program of the build with LD_PRELOAD (qgf and its workers,
// which append to the same file).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    const int error = errno;
    const char* log = std::getenv("AQ_SYNC_LOG");
    struct stat info;
    if (log != nullptr && log[0] != '\0' && fstat(fd, &info) == 0) {
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%s %llu:%llu\n",
                                         S_ISDIR(info.st_mode) ? "folder" : "file",
                                         static_cast<unsigned long long>(info.st_dev),
                                         static_cast<unsigned long long>(info.st_ino));
        const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (out >= 0) {
            if (write(out, line, static_cast<size_t>(length)) != length) {
                std::abort();  // a line lost would make the test read another story
            }
            close(out);
        }
    }
    errno = error;
    return real(fd);
}
