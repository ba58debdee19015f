#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/qgf/run_log.h"

bool OpenRunLog(const std::string& path, RunLog& log, std::string& error) {
    // Without waiting: a FIFO with nobody reading it fails instead of holding the run.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        log.made = fd >= 0;
    }
    if (fd < 0) {
        error = "cannot open the log [" + path + "]: " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        error = "cannot open the log [" + path + "]: " + std::strerror(EISDIR);
        return false;
    }
    // Written as a whole line at a time from here on: a pipe that fills waits for its reader.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    log.fd = fd;
    log.path = path;
    log.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

void AbandonRunLog(RunLog& log) {
    CloseRunLog(log);
    if (log.made) {
        unlink(log.path.c_str());
    }
}

bool SyncRunLogFile(int fd) {
    // A pipe, a FIFO or a terminal holds nothing to flush: fsync says EINVAL of them.
    return fsync(fd) == 0 || errno == EINVAL;
}
