/*
 * Folds many KERNEL32 error codes into a few errno values through one switch, which serves both a
 * code the caller saved and the thread's last error.
 */
#include "platform/windows_files/windows_errors.h"

#include <cerrno>

void SetErrnoFromError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            errno = ENOENT;
            break;
        // Opening a folder as a file also fails with ERROR_ACCESS_DENIED, so the open functions
        // test for a folder themselves to give EISDIR.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            errno = ENAMETOOLONG;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            errno = EINVAL;
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            errno = ENOMEM;
            break;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            errno = EPIPE;
            break;
        // ERROR_WRITE_FAULT, set when a write moves no bytes, becomes EIO here.
        default:
            errno = EIO;
            break;
    }
}

// Call it straight after the failure: cleanup such as CloseHandle can replace the last error.
void SetErrnoFromLastError() {
    SetErrnoFromError(GetLastError());
}
