// The run's log on Windows: appended to through a handle shared for reading, so that a
// reader can follow it as it grows; a pipe's client end is opened as it is.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "tools/qgf/run_log.h"

bool OpenRunLog(const std::string& path, RunLog& log, std::string& error) {
    const DWORD before = GetFileAttributesA(path.c_str());
    if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "cannot open the log [" + path + "]: " + std::strerror(EISDIR);
        return false;
    }
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        error = "cannot open the log [" + path + "]: " +
                (reason == ERROR_PATH_NOT_FOUND  ? std::string(std::strerror(ENOENT))
                 : reason == ERROR_ACCESS_DENIED ? std::string(std::strerror(EACCES))
                                                 : "error " + std::to_string(reason));
        return false;
    }
    log.made = GetLastError() != ERROR_ALREADY_EXISTS && GetFileType(file) == FILE_TYPE_DISK;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        error = "cannot open the log [" + path + "]: " + std::strerror(EMFILE);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(file, &info)) {
        log.identity = {info.dwVolumeSerialNumber,
                        (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    }
    log.fd = fd;
    log.path = path;
    return true;
}

void AbandonRunLog(RunLog& log) {
    CloseRunLog(log);
    if (log.made) {
        DeleteFileA(log.path.c_str());
    }
}

bool SyncRunLogFile(int fd) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // A pipe's client end or a console holds nothing to flush.
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) {
        return true;
    }
    if (FlushFileBuffers(file)) {
        return true;
    }
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
