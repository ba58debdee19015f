// Temporary folders on Windows, through the A calls: names are bytes in the ANSI code page,
// which std::filesystem would read byte by byte as another encoding.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace {

// Everything in the folder, then the folder; read-only files lose that attribute first.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // Following these two would recurse without end. In a do loop, continue still runs the
            // condition, so the next entry is fetched.
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // The attributes come from the search record, so the reset above does not affect this
            // choice. A reparse point, such as a junction, is not entered: what it leads to lies
            // outside the tree and must survive.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                RemoveTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &entry));
        // The search is closed before the folder is removed, since an open handle to a folder can
        // keep it from going away.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

TempDir::TempDir() {
    char base[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof base, base);
    // When the buffer is too small, GetTempPathA returns the size it needs, so a length that does
    // not fit means base holds no path.
    if (length == 0 || length >= sizeof base) {
        throw std::runtime_error("no folder for temporary files");
    }
    // The folder's own name, without the separator behind it.
    std::string folder(base, length);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    // Shared by all TempDir objects of the process and raised on each attempt, so no name is tried
    // twice; the process id keeps parallel runs apart.
    static unsigned count = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "\\aqview-test-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(++count) + "-" +
                                 std::to_string(GetTickCount() % 100000);
        // Fails when the name already exists, so a folder left from an earlier run is never taken
        // over.
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            path_ = path;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &entry);
    // A folder that cannot be searched gives an empty list.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeFolder(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}
