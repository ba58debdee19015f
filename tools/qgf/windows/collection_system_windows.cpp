// A run over a collection on Windows: folders listed with FindFirstFileA, links (reparse
// points: symbolic links and junctions) left out of a walk unless followed, times from the
// file's last write, and paths whose separators are '\' and '/', where a 0x5C byte that is
// the second byte of a double-byte character of the ANSI code page is none.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "port/platform.h"
#include "text/bounded_text.h"
#include "tools/qgf/collection_system.h"

namespace {

// The bit covers every kind of reparse point. INVALID_FILE_ATTRIBUTES has all bits set and would
// pass for a link, so a failed query must be ruled out before this is asked.
bool IsLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// FormatMessageA ends its text with a full stop and a line break. Both are cut so that the text
// can stand inside a longer message. When the system has no text the length is 0, and error 1234
// becomes "error 1234".
std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

// "D:\" and "*" give "D:\*", without a doubled separator. A folder whose last byte is 0x5C as half
// of a character still gets its separator, which a plain look at the last byte would leave out.
std::string Join(const std::string& folder, const char* name) {
    if (!folder.empty() && IsPathSeparatorAt(folder, folder.size() - 1)) {
        return folder + name;
    }
    return folder + "\\" + name;
}

// What a followed entry is: the attributes of what its link names, or none.
bool FollowedAttributes(const std::string& path, DWORD& attributes) {
    attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// `followLink` is about the folder itself, `followLinks` about what is in it. Entries are appended
// in the order the system lists them, unsorted, and a listing that breaks off midway returns false
// with those found so far already in `entries`.
bool ReadFolderEntries(const std::string& path, bool followLink, bool followLinks,
                       std::vector<FolderEntry>& entries, std::string& error) {
    const DWORD own = GetFileAttributesA(path.c_str());
    if (own == INVALID_FILE_ATTRIBUTES) {
        error = SystemMessage(GetLastError());
        return false;
    }
    // Asked again here because the folder may have been replaced by a link after its parent was
    // listed.
    if (IsLink(own) && !followLink) {
        error = "it became a link";
        return false;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Join(path, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        if (reason == ERROR_FILE_NOT_FOUND) {
            return true;  // an empty drive's root has not even "."
        }
        error = SystemMessage(reason);
        return false;
    }
    do {
        if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) {
            // These two would lead a walk back into the same folder and its parent. In a do-while,
            // continue goes on to the condition, so the search still advances.
            continue;
        }
        FolderEntry entry;
        entry.name = found.cFileName;
        DWORD attributes = found.dwFileAttributes;
        const std::string entryPath = Join(path, found.cFileName);
        if (IsLink(attributes)) {
            if (!followLinks || !FollowedAttributes(entryPath, attributes)) {
                entries.push_back(entry);  // of no kind a walk takes
                continue;
            }
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry.kind = EntryKind::Folder;
            if (followLinks) {
                // Taking the identity opens the folder, so it is done only when links are followed
                // and a folder may lead back to one above it.
                entry.identity = FolderIdentity(entryPath);
            }
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0) {
            entry.kind = EntryKind::File;
        }
        entries.push_back(entry);
    } while (FindNextFileA(search, &found));
    // Read before FindClose, which may change it. FindNextFileA returns zero both at the end and
    // on failure, and only this code tells them apart.
    const DWORD reason = GetLastError();
    FindClose(search);
    if (reason != ERROR_NO_MORE_FILES) {
        error = SystemMessage(reason);
        return false;
    }
    return true;
}

// Zeros stand for a folder that could not be identified, so two such folders have equal identities
// without being the same one.
FileIdentity FolderIdentity(const std::string& path) {
    FileIdentity identity = {0, 0};
    return IdentifyFile(path, identity) ? identity : FileIdentity{0, 0};
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NameExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ModificationTime(const std::string& path, int64_t& nanoseconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    // Ticks of 100 ns since 1601.
    const uint64_t ticks =
        (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    nanoseconds = static_cast<int64_t>(ticks) * 100;
    return true;
}

// Returns a descriptor for CloseListOfNames, or -1 with `error` set. "-" is descriptor 0, standard
// input.
int OpenListOfNames(const std::string& path, std::string& error) {
    if (path == "-") {
        return 0;
    }
    // Tested first because CreateFileA, without backup semantics, refuses a folder with a mere
    // access error.
    if (IsFolder(path)) {
        error = "a folder is no list of names";
        return -1;
    }
    // Shared every way, as the loader opens its files; a pipe (\\.\pipe\...) is read as one.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        error = reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND
                    ? std::string(std::strerror(ENOENT))
                    : SystemMessage(reason);
        return -1;
    }
    DWORD mode = 0;
    // A character device passes only if it is a console, which has a mode, or is named NUL in
    // either case. "COM1" has no console mode and is refused.
    if (GetFileType(file) == FILE_TYPE_CHAR && !GetConsoleMode(file, &mode) &&
        _stricmp(path.c_str(), "NUL") != 0) {
        CloseHandle(file);
        error = "a device is no list of names";
        return -1;
    }
    // On success the descriptor owns the handle and _close closes both. On failure the handle is
    // still ours to close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        error = std::strerror(EMFILE);
    }
    return fd;
}

void CloseListOfNames(int fd) {
    // Standard input was not opened here, so it stays open.
    if (fd != 0) {
        _close(fd);
    }
}

// Moves the descriptor's own position, so two threads must not share one descriptor here.
int64_t ReadAtOffset(int fd, uint64_t offset, void* data, size_t size) {
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return -1;
    }
    // _read takes a count of at most INT_MAX. A request for 3 GiB is cut to 1 GiB, so the caller
    // must go by the count returned and ask again for the rest.
    const unsigned chunk = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    return _read(fd, data, chunk);
}

// `at` must be below the path's size. Characters are stepped from the start, because a byte alone
// does not show whether it is a lead or a trail byte. In code page 932, bytes 95 5C with `at` 1
// step from 0 to 2, past `at`: no separator. In "a\b" the step lands on 1 exactly: a separator.
bool IsPathSeparatorAt(const std::string& path, size_t at) {
    if (path[at] == '/') {
        return true;
    }
    if (path[at] != '\\') {
        return false;
    }
    // A backslash that is the second byte of a character is no separator.
    const int codePage = ActiveCodePage();
    for (size_t i = 0; i < at;) {
        i += IsLeadByte(codePage, static_cast<unsigned char>(path[i])) && i + 1 < path.size() ? 2
                                                                                              : 1;
        if (i > at) {
            return false;
        }
    }
    return true;
}

// Only the bare two characters count: "D:" is a drive part, "D:\" and "1:" are not. The size is
// tested first, so the indexing stays in range for an empty part.
bool IsDrivePart(const std::string& part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}
