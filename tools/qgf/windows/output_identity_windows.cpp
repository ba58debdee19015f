// Files on Windows are known by their volume's serial number and their file index, names in
// a folder compared without regard to case, as the file system compares them, and paths
// are counted in the characters the system converts them to.
#include <windows.h>

#include <string>
#include <vector>

#include "queue/path_split.h"
#include "tools/qgf/output_identity.h"

namespace {

std::wstring Wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    }
    return wide;
}

std::string Narrow(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                            length, nullptr, nullptr);
    }
    return narrow;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    // No access asked for: only the file's information is read. Folders open only with
    // backup semantics.
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) {
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}

std::string ComparedName(const std::string& name) {
    std::wstring wide = Wide(name);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

// The parts between separators, with "." dropped and ".." taking the part before it away,
// joined by backslashes, in one case: as the system resolves the path.
std::string NormalisedPath(const std::string& folder, const std::string& name) {
    const std::wstring path = Wide(folder + "\\" + name);
    std::vector<std::wstring> parts;
    std::wstring part;
    const auto endPart = [&] {
        if (part == L"..") {
            if (!parts.empty() && parts.back() != L"..") {
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (const wchar_t c : path) {
        if (IsSeparator(c)) {
            endPart();
        } else {
            part += c;
        }
    }
    endPart();
    std::wstring joined = !path.empty() && IsSeparator(path[0]) ? L"\\" : L"";
    for (size_t i = 0; i < parts.size(); ++i) {
        joined += (i == 0 ? L"" : L"\\") + parts[i];
    }
    CharUpperBuffW(joined.data(), static_cast<DWORD>(joined.size()));
    return Narrow(joined);
}

// The A calls convert a path to UTF-16 and refuse one of MAX_PATH characters or more, and
// a name may have 255 characters: counted as the system counts them, not in bytes of the
// code page.
std::string OutputLengthRefusal(const std::string& output) {
    const std::wstring wide = Wide(output);
    if (wide.size() >= MAX_PATH) {
        return "output path too long [" + output + "]";
    }
    size_t nameStart = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (IsSeparator(wide[i]) || (i == 1 && wide[i] == L':')) {
            nameStart = i + 1;
        }
    }
    if (wide.size() - nameStart > 255) {
        return "output name too long [" + output + "]";
    }
    return std::string();
}

std::string WithFolderSeparator(const std::string& folder) {
    // The folder part of the path is all of it when it already ends on a separator, which
    // the path split finds character by character: a last byte of 0x5C may be the second
    // byte of a kanji.
    // A drive alone ("D:") names its current folder, and stays as it is.
    return FolderLength(folder.c_str()) == folder.size() ? folder : folder + '\\';
}

std::string FolderOfPath(const std::string& path) {
    // Split character by character: a last byte of 0x5C may be the second byte of a kanji.
    const size_t folder = FolderLength(path.c_str());
    if (folder <= 1 || path[folder - 1] == ':' || (folder == 3 && path[1] == ':')) {
        return path.substr(0, folder);  // nothing, a root, a drive or a drive's root
    }
    return path.substr(0, folder - 1);
}
