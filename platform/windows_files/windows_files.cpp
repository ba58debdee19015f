// Descriptors on Windows: the regular file opened for reading, its size, and the loops that
// read and write every byte. The descriptors are the C runtime's, always in binary mode;
// the bytes go through their KERNEL32 handles, so that no text mode can turn 0A into
// 0D 0A or stop a read at 1A, and sizes are 64-bit.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/windows_files/console_text.h"
#include "platform/windows_files/windows_errors.h"
#include "port/file_system.h"

namespace {

// One call moves at most this much: ReadFile and WriteFile count in 32 bits.
constexpr size_t kMaxTransfer = size_t{1} << 30;

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

int OpenRegularFile(const char* path) {
    // Shared every way, so that a file another program has open can still be read. A folder
    // does not open without FILE_FLAG_BACKUP_SEMANTICS, and neither open nor read of a
    // device or a pipe is let through below.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        } else {
            SetErrnoFromError(error);
        }
        return -1;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        errno = EINVAL;  // a console, a device or a pipe: none holds an image
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

bool OpenFileSize(int fd, uint64_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(HandleOf(fd), &length) || length.QuadPart < 0) {
        return false;
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return true;
}

int64_t ReadFully(int fd, void* data, size_t size, bool (* /*stopRequested*/)()) {
    // No signal interrupts a read here: a stop request is seen between the reads.
    HANDLE file = HandleOf(fd);
    auto* at = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const size_t want = size - got < kMaxTransfer ? size - got : kMaxTransfer;
        DWORD part = 0;
        if (!ReadFile(file, at + got, static_cast<DWORD>(want), &part, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                break;  // the writer of a pipe is gone: the input ended
            }
            SetErrnoFromError(error);
            return -1;
        }
        if (part == 0) {
            break;
        }
        got += part;
    }
    return static_cast<int64_t>(got);
}

bool RewindFile(int fd) {
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
    HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    const auto* at = static_cast<const char*>(data);
    // A console shows the characters of its own output code page.
    char* recoded = nullptr;
    const UINT consolePage = ConsoleOutputCodePage(file);
    if (consolePage != 0 && consolePage != GetACP()) {
        size_t length = 0;
        recoded = RecodeText(at, size, GetACP(), consolePage, &length);
        if (recoded != nullptr) {
            at = recoded;
            size = length;
        }
    }
    bool ok = true;
    while (size > 0) {
        const size_t want = size < kMaxTransfer ? size : kMaxTransfer;
        DWORD written = 0;
        if (!WriteFile(file, at, static_cast<DWORD>(want), &written, nullptr)) {
            SetErrnoFromLastError();
            ok = false;
            break;
        }
        if (written == 0) {
            errno = EIO;
            ok = false;
            break;
        }
        at += written;
        size -= written;
    }
    if (recoded != nullptr) {
        HeapFree(GetProcessHeap(), 0, recoded);
    }
    return ok;
}

void CloseFile(int fd) {
    if (fd >= 0) {
        _close(fd);
    }
}

void IgnoreFileSizeSignal() {
    // Windows has no file size limit that a signal enforces: a write beyond what the disk
    // or its quota holds fails, and the writer reports it with its box.
}
