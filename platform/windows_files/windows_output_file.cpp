// The output file on Windows: ANSI paths in the active code page, as the program's plain
// fopen(path, "wb") takes them, and KERNEL32 to create, flush and put the file in place.
//
// A new picture goes to a hidden temporary file beside the target, marked to be deleted
// with its handle until it is complete (so that a process killed while it saves leaves
// nothing of it), is flushed to disk (FlushFileBuffers) and then takes the target's name in
// one step (MoveFileExA with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so that
// after a crash the target is the old file or the whole new one. Not ReplaceFileA: when it cannot
// move the new file into place after it took the old one away (ERROR_UNABLE_TO_MOVE_REPLACEMENT),
// the target is gone, which is what a save must never leave.
//
// Rewritten in place instead, as the plain writer would: a file with more than one hard
// link, a link or other reparse point (a rename would replace the link, not the file it
// leads to), a file whose folder takes no new file, a file whose temporary name beside it
// would reach MAX_PATH characters, and a file that another program holds open and lets be written:
// no file open anywhere can be replaced by a rename (it fails with ERROR_ACCESS_DENIED,
// whatever sharing the holder allows). A holder that shares no writing refuses the save,
// as it refuses the plain writer. The target is touched only once the whole picture is in
// a file of its own (the temporary file, or a scratch file in the system's folder for
// temporary files, deleted with its handle) and the room for it is reserved, so that a
// full disk leaves the old file whole.
// A device named as itself (NUL, CON) is written as it stands; a pipe never.
#define _CRT_RAND_S
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/windows_files/windows_errors.h"
#include "port/file_system.h"
#include "port/temporary_file_name.h"

namespace {

struct Piece {
    const void* data;
    size_t size;
};

// The A calls convert a path to UTF-16 and take it when it has fewer than MAX_PATH
// characters then, however many bytes it has in the code page: 146 kanji are 292 bytes
// of code page 932. Room for the bytes of such a path, in any code page (UTF-8 takes up to
// four bytes a character).
constexpr size_t kPathBytes = MAX_PATH * 4;

// What an open output holds, in the room its OutputFile keeps for it.
struct WindowsOutput {
    HANDLE file = INVALID_HANDLE_VALUE;     // the temporary file, a scratch file, a new file
    HANDLE inPlace = INVALID_HANDLE_VALUE;  // the target that `file` is copied into at the end
    char target[kPathBytes] = {};
    char temporary[kPathBytes] = {};            // empty: the bytes go straight into the target
    bool replaces = false;                      // the temporary file takes the place of a file
    bool device = false;                        // a device written as it stands: nothing to flush
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // what the finished file carries
    Piece pending[256];
    int pendingCount = 0;
};
static_assert(sizeof(WindowsOutput) <= kOutputFileStateSize);
static_assert(alignof(WindowsOutput) <= alignof(std::max_align_t));

WindowsOutput& StateOf(OutputFile& file) {
    return *std::launder(reinterpret_cast<WindowsOutput*>(file.state));
}

// The attributes a replaced file hands on. Read-only never comes here: such a file is
// refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;

// What a plain fopen(path, "wb") shares, so that what it would open, this opens too.
constexpr DWORD kPlainSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

void CloseIfOpen(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

// The length of the folder part of `path`, its last separator (or a drive's colon)
// included; 0 for a bare name. Character by character in the active code page, so that
// the trail byte 0x5C of a double-byte character is never taken for a separator.
size_t FolderLength(const char* path) {
    size_t folder = 0;
    for (size_t i = 0; path[i] != '\0';) {
        const char c = path[i];
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && path[i + 1] != '\0') {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/' || (c == ':' && i == 2)) {
            folder = i;
        }
    }
    return folder;
}

// The characters that the first `bytes` bytes of `path` become in UTF-16, as the A calls
// count them.
size_t CharactersOf(const char* path, size_t bytes) {
    if (bytes == 0) {
        return 0;
    }
    const int count = MultiByteToWideChar(CP_ACP, 0, path, static_cast<int>(bytes), nullptr, 0);
    return count > 0 ? static_cast<size_t>(count) : bytes;
}

// Six letters or digits from the system's random source, or from the clock and a count
// where it has nothing to give.
void RandomLetters(char* at) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned count = 0;
    for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
        unsigned value = 0;
        if (rand_s(&value) != 0) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            value = static_cast<unsigned>(now.QuadPart) * 2654435761u + ++count;
        }
        at[i] = kLetters[value % (sizeof kLetters - 1)];
    }
}

// Whether the file goes when its last handle closes; the handle must have DELETE access.
bool MarkForDeletion(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Creates the temporary file beside the target under a fresh name. false with the
// thread's last error set.
bool CreateTemporary(WindowsOutput& out) {
    const size_t folder = FolderLength(out.target);
    char name[kTemporaryNameSize];
    for (int attempt = 0; attempt < 100; ++attempt) {
        char letters[kTemporaryRandomLength];
        RandomLetters(letters);
        MakeTemporaryName(name, static_cast<long>(GetCurrentProcessId()), letters);
        if (CharactersOf(out.target, folder) + std::strlen(name) >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::memcpy(out.temporary, out.target, folder);
        std::strcpy(out.temporary + folder, name);
        // Readable too: where the rename is refused, the bytes are copied out of it.
        out.file = CreateFileA(out.temporary, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (out.file != INVALID_HANDLE_VALUE) {
            // Deleted with its handle until it is complete: a process that dies part way, killed
            // included, leaves nothing of it, since the system closes what a process held.
            MarkForDeletion(out.file, true);
            return true;
        }
        const DWORD error = GetLastError();
        out.temporary[0] = '\0';
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return false;
        }
    }
    return false;
}

// A target to be rewritten where it stands, open for writing as `target`: the picture goes
// to a scratch file first, in the system's folder for temporary files, which goes with its
// handle whatever happens; the target is kept open for the copy at the end.
bool WriteInPlace(WindowsOutput& out, HANDLE& target) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        return false;
    }
    char name[kTemporaryNameSize];
    char path[sizeof folder + kTemporaryNameSize];
    for (int attempt = 0; attempt < 100; ++attempt) {
        char letters[kTemporaryRandomLength];
        RandomLetters(letters);
        MakeTemporaryName(name, static_cast<long>(GetCurrentProcessId()), letters);
        std::strcpy(path, folder);
        std::strcat(path, name);
        out.file = CreateFileA(
            path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (out.file != INVALID_HANDLE_VALUE) {
            out.inPlace = target;
            target = INVALID_HANDLE_VALUE;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return false;
        }
    }
    return false;
}

// Where a new file would go: beside it a temporary file, or, where the folder takes none
// under a longer name, the new file itself, as the plain writer creates it.
bool OpenNewFile(WindowsOutput& out) {
    if (CreateTemporary(out)) {
        return true;
    }
    if (GetLastError() != ERROR_FILENAME_EXCED_RANGE) {
        return false;
    }
    out.file = CreateFileA(out.target, GENERIC_WRITE, kPlainSharing, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
    return out.file != INVALID_HANDLE_VALUE;
}

// An existing file, open for writing as `target`: the asking of whether this user may write
// it is done.
bool OpenExisting(WindowsOutput& out, HANDLE& target) {
    switch (GetFileType(target)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
            out.device = true;  // a device named as itself: written as it stands
            out.file = target;
            target = INVALID_HANDLE_VALUE;
            return true;
        default:
            SetLastError(ERROR_BAD_PIPE);  // a pipe would make the save wait for a reader
            return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(target, &info)) {
        return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Windows refuses to open such a file for writing, whoever asks; Wine lets root
        // open it all the same. Refused here either way, as the plain writer is refused.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (info.nNumberOfLinks > 1 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return WriteInPlace(out, target);
    }
    out.replaces = true;
    out.attributes = (info.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    if (CreateTemporary(out)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE) {
        out.replaces = false;
        return WriteInPlace(out, target);
    }
    SetLastError(error);
    return false;  // no room, no handles: writing in place could lose the file
}

// Removes the temporary file, so that nothing is left of a failed save even when the
// process dies while its failure is told. False when it could not be removed.
bool Drop(WindowsOutput& out) {
    CloseIfOpen(out.file);
    CloseIfOpen(out.inPlace);
    bool removed = true;
    if (out.temporary[0] != '\0') {
        removed = DeleteFileA(out.temporary) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
        out.temporary[0] = '\0';
    }
    out.pendingCount = 0;
    return removed;
}

bool Flush(WindowsOutput& out) {
    const int count = out.pendingCount;
    out.pendingCount = 0;
    for (int i = 0; i < count; ++i) {
        const auto* at = static_cast<const char*>(out.pending[i].data);
        size_t left = out.pending[i].size;
        while (left > 0) {
            const DWORD want = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : DWORD{1} << 30;
            DWORD written = 0;
            const BOOL wrote = WriteFile(out.file, at, want, &written, nullptr);
            if (!wrote || written == 0) {
                const DWORD error = wrote ? ERROR_WRITE_FAULT : GetLastError();
                Drop(out);
                SetErrnoFromError(error);
                return false;
            }
            at += written;
            left -= written;
        }
    }
    return true;
}

// Room in `target` for `size` bytes from its start, its `old` bytes left as they are: a disk
// without the room refuses here, before anything of the target is overwritten.
bool Reserve(HANDLE target, LONGLONG old, LONGLONG size) {
    if (size <= old) {
        return true;
    }
    FILE_ALLOCATION_INFO allocation = {};
    allocation.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(target, FileAllocationInfo, &allocation, sizeof allocation)) {
        return true;
    }
    // Where the system does not reserve room that way, the room past the old end is taken
    // by writing it, and given back if it cannot be had whole.
    static const char zeros[32768] = {};
    LARGE_INTEGER at = {};
    at.QuadPart = old;
    bool ok = SetFilePointerEx(target, at, nullptr, FILE_BEGIN) != 0;
    for (LONGLONG left = size - old; ok && left > 0;) {
        const DWORD piece =
            left < static_cast<LONGLONG>(sizeof zeros) ? static_cast<DWORD>(left) : sizeof zeros;
        DWORD written = 0;
        ok = WriteFile(target, zeros, piece, &written, nullptr) != 0 && written == piece;
        left -= written;
    }
    if (!ok) {
        const DWORD error = GetLastError();
        if (SetFilePointerEx(target, at, nullptr, FILE_BEGIN)) {
            SetEndOfFile(target);
        }
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_DISK_FULL);
    }
    return ok;
}

// Copies the finished picture in `source` into `target`, where it stands, once the room for
// it is reserved; then cuts what was left of the old file behind it.
bool CopyInto(HANDLE target, HANDLE source) {
    LARGE_INTEGER size = {};
    LARGE_INTEGER old = {};
    const LARGE_INTEGER start = {};
    if (!GetFileSizeEx(source, &size) || !GetFileSizeEx(target, &old) ||
        !Reserve(target, old.QuadPart, size.QuadPart) ||
        !SetFilePointerEx(source, start, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(target, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    char buffer[32768];
    bool ok = true;
    while (ok) {
        DWORD got = 0;
        ok = ReadFile(source, buffer, sizeof buffer, &got, nullptr) != 0;
        if (!ok || got == 0) {
            break;
        }
        DWORD written = 0;
        ok = WriteFile(target, buffer, got, &written, nullptr) != 0 && written == got;
    }
    return ok && SetFilePointerEx(target, size, nullptr, FILE_BEGIN) && SetEndOfFile(target) &&
           FlushFileBuffers(target);
}

// The rename was refused (another program holds the target open and does not let it be
// replaced): copy the finished bytes into the target, where the plain writer would have
// put them, if the target still takes a write.
bool CopyInPlace(WindowsOutput& out) {
    HANDLE target = CreateFileA(out.target, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kPlainSharing,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        return false;
    }
    HANDLE source = CreateFileA(out.temporary, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool ok = source != INVALID_HANDLE_VALUE && CopyInto(target, source);
    const DWORD error = GetLastError();
    CloseIfOpen(source);
    CloseIfOpen(target);
    SetLastError(error);
    return ok;
}

// Flushed to disk before it takes the name: after a crash the name holds the old file or
// every byte of the new one, never an empty file.
bool PutInPlace(WindowsOutput& out) {
    if (!FlushFileBuffers(out.file) || !MarkForDeletion(out.file, false)) {
        return false;
    }
    CloseIfOpen(out.file);
    // The temporary file was hidden; the finished one carries what the old one did.
    SetFileAttributesA(out.temporary, out.attributes);
    if (MoveFileExA(out.temporary, out.target,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        out.temporary[0] = '\0';
        return true;
    }
    const DWORD error = GetLastError();
    const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!(refused && out.replaces && CopyInPlace(out))) {
        SetLastError(error);
        return false;
    }
    return true;  // Drop removes the temporary file
}

}  // namespace

bool OpenOutput(OutputFile& file, const char* path) {
    WindowsOutput& out = *new (file.state) WindowsOutput{};
    file.opened = true;
    const size_t bytes = std::strlen(path);
    if (bytes >= sizeof out.target || CharactersOf(path, bytes) >= MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(out.target, path);
    // Opening the target itself asks the system whether this user may write it: its
    // read-only attribute, its access rights, a program that holds it open without sharing
    // writes, a folder in its place all answer here, as they answer the plain writer.
    // Its size is read too, when it is rewritten in place.
    HANDLE target =
        CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kPlainSharing | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = false;
    if (target != INVALID_HANDLE_VALUE) {
        ok = OpenExisting(out, target);
    } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
        ok = OpenNewFile(out);
    }
    if (!ok) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path);
        CloseIfOpen(target);
        Drop(out);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        } else if (error == ERROR_BAD_PIPE) {
            errno = ENXIO;
        } else {
            SetErrnoFromError(error);
        }
        return false;
    }
    CloseIfOpen(target);
    return true;
}

bool WriteOutput(OutputFile& file, const void* data, size_t size) {
    if (!file.opened) {
        return false;
    }
    WindowsOutput& out = StateOf(file);
    if (out.file == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (out.pendingCount == static_cast<int>(std::size(out.pending)) && !Flush(out)) {
        return false;
    }
    out.pending[out.pendingCount++] = {data, size};
    return true;
}

bool FlushOutput(OutputFile& file) {
    if (!file.opened) {
        return false;
    }
    WindowsOutput& out = StateOf(file);
    return out.file != INVALID_HANDLE_VALUE && Flush(out);
}

bool CommitOutput(OutputFile& file) {
    if (!file.opened) {
        return false;
    }
    WindowsOutput& out = StateOf(file);
    if (out.file == INVALID_HANDLE_VALUE || !Flush(out)) {
        Drop(out);
        return false;
    }
    bool ok = true;
    if (out.temporary[0] != '\0') {
        ok = PutInPlace(out);
    } else if (out.inPlace != INVALID_HANDLE_VALUE) {
        ok = CopyInto(out.inPlace, out.file);
    } else if (!out.device) {
        ok = FlushFileBuffers(out.file) != 0;  // a new file: on disk when the save says so
    }
    DWORD error = GetLastError();
    // A temporary file that stays would be a copy of the picture beside it: the save fails.
    if (!Drop(out) && ok) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) {
        SetErrnoFromError(error);
    }
    return ok;
}

void AbandonOutput(OutputFile& file) {
    if (file.opened) {
        Drop(StateOf(file));
    }
}

// MoveFileExA with MOVEFILE_WRITE_THROUGH returns once the new name is on disk: there is no
// folder left to flush.
void DeferFolderSyncs() {}

bool SyncFolder(const char* /*path*/) {
    return true;
}
