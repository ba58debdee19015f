// The folder that -o names, made with the folders above it, on Windows: each part of the
// path between separators, found character by character in the ANSI code page, so that the
// trail byte 0x5C of a kanji never ends a part.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/windows_files/windows_errors.h"
#include "port/platform.h"
#include "text/bounded_text.h"
#include "tools/qgf/collection_system.h"
#include "tools/qgf/output_folder.h"

bool MakeOutputFolder(const std::string& folder, std::string& error) {
    const int codePage = ActiveCodePage();
    for (size_t at = 0; at <= folder.size();) {
        const unsigned char c = at < folder.size() ? static_cast<unsigned char>(folder[at]) : 0;
        if (c != 0 && IsLeadByte(codePage, c) && at + 1 < folder.size()) {
            at += 2;
            continue;
        }
        const bool ends = c == 0 || c == '\\' || c == '/';
        // A root ("\", "D:\") or a drive ("D:") is there already.
        const bool root = at == 0 || (at == 2 && folder[1] == ':');
        if (ends && !root) {
            const std::string part = folder.substr(0, at);
            if (!IsFolder(part) && !CreateDirectoryA(part.c_str(), nullptr)) {
                const DWORD reason = GetLastError();
                // Made meanwhile by another program is as good; a file in the way is not.
                if (reason != ERROR_ALREADY_EXISTS || !IsFolder(part)) {
                    // Said as on every system: the C runtime's text of the error.
                    if (reason == ERROR_ALREADY_EXISTS) {
                        errno = ENOTDIR;
                    } else {
                        SetErrnoFromError(reason);
                    }
                    error = "cannot make the folder [" + part + "]: " + std::strerror(errno);
                    return false;
                }
            }
        }
        ++at;
    }
    return true;
}
