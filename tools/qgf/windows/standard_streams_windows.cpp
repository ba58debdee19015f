// Standard input and output as files on Windows. The copies qgf makes of them are marked to
// be deleted when their last handle closes, so that the system removes them whenever the
// process ends, killed included; a worker's output copy has a name with the worker's pid
// between the writer's save and that mark, and the parent removes it if the worker dies then.
#define _CRT_RAND_S
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "errors/error_box.h"
#include "files/save_bmp.h"
#include "port/file_system.h"
#include "port/temporary_file_name.h"
#include "surface/surface.h"
#include "text/bounded_text.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/leftovers.h"
#include "tools/qgf/output_landing.h"
#include "tools/qgf/standard_streams.h"
#include "tools/qgf/system.h"
#include "tools/qgf/windows/workers_windows.h"

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Replaces the pattern's trailing XXXXXX with letters and creates the file, new, under that
// name: the handle, or INVALID_HANDLE_VALUE with the name's last try in `pattern`.
HANDLE CreateUnique(std::string& pattern, DWORD access, DWORD flags) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t letters = pattern.size() - kTemporaryRandomLength;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
            unsigned value = 0;
            if (rand_s(&value) != 0) {
                value = GetTickCount() + static_cast<unsigned>(attempt * 7 + i);
            }
            pattern[letters + i] = kLetters[value % (sizeof kLetters - 1)];
        }
        HANDLE file =
            CreateFileA(pattern.c_str(), access, kShareAll, nullptr, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool CopyStream(int in, int out, const char* outName) {
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
        const int64_t got = ReadUnlessStopped(in, buffer.data(), buffer.size());
        if (got < 0) {
            ErrorBox(nullptr, ErrRead, nullptr);
            return false;
        }
        if (got == 0) {
            return true;
        }
        const bool written = out == 1
                                 ? WriteToStandardOutput(buffer.data(), static_cast<size_t>(got))
                                 : WriteAll(out, buffer.data(), static_cast<size_t>(got));
        if (!written) {
            WriteFailedBox(nullptr, outName);
            return false;
        }
    }
}

int DescriptorOf(HANDLE file) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
    }
    return fd;
}

void RemoveLeftoversInFolder(const std::string& folder, long pid) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (IsTemporaryFileOf(entry.cFileName, pid) || IsStreamCopyOf(entry.cFileName, pid)) {
            DeleteFileA((folder + "\\" + entry.cFileName).c_str());
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

}  // namespace

std::string TemporaryDirectory() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length >= sizeof path) {
        return ".";
    }
    std::string folder(path, length);
    // The system ends it with a separator of its own; the names are joined with one.
    if (folder.size() > 3 && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

std::string StreamCopyPattern(const char* kind) {
    return TemporaryDirectory() + "\\qgf-" + kind + "-" + std::to_string(GetCurrentProcessId()) +
           "-XXXXXX";
}

void RemoveLeftoversOf(long pid, const Job& job) {
    if (!job.output.empty() && job.output != kStandardStream) {
        RemoveLeftoversInFolder(LandingOf(job.output).folder, pid);
    }
    if (job.input == kStandardStream || job.output == kStandardStream) {
        RemoveLeftoversInFolder(TemporaryDirectory(), pid);
    }
}

bool WriteToStandardOutput(const void* data, size_t size) {
    if (WriteAll(1, data, size)) {
        return true;
    }
    if (errno == EPIPE) {
        // Nobody reads any more (qgf info | more, closed early): the run ends quietly. Only
        // called where no file of the process is left unfinished.
        ExitProcess(kExitReaderGone);
    }
    return false;
}

int64_t ReadUnlessStopped(int fd, void* data, size_t size) {
    // A stop that must not wait for a read ends the workers from outside (the second Ctrl-C).
    return ReadFully(fd, data, size);
}

bool CopyStandardInput(int& fd, std::string& path) {
    std::string name = StreamCopyPattern("input");
    HANDLE file = CreateUnique(name, GENERIC_READ | GENERIC_WRITE,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    fd = file == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(file);
    if (fd < 0) {
        OpenWriteFailedBox(nullptr, name.c_str());
        return false;
    }
    // Gone with its last handle: the loader opens it by name meanwhile, sharing its deletion.
    if (!CopyStream(0, fd, name.c_str())) {
        _close(fd);
        fd = -1;
        return false;
    }
    path = name;
    return true;
}

bool StandardOutputTakesData() {
    if (!IsTerminal(1)) {
        return true;
    }
    FormatText(MessageText, sizeof MessageText, "%s is a terminal: redirect it to a file or a pipe",
               kStandardOutputName);
    ErrorBox(nullptr, ErrGeneral, MessageText);
    return false;
}

bool CopyToStandardOutput(int fd) {
    return CopyStream(fd, 1, kStandardOutputName);
}

bool SaveSurfaceToStandardOutput() {
    std::string name = StreamCopyPattern("output");
    HANDLE placeholder = CreateUnique(name, GENERIC_WRITE, FILE_ATTRIBUTE_TEMPORARY);
    if (placeholder == INVALID_HANDLE_VALUE) {
        OpenWriteFailedBox(nullptr, name.c_str());
        return false;
    }
    CloseHandle(placeholder);
    if (SaveBmp(nullptr, name.c_str(), &Surface) != 1) {
        DeleteFileA(name.c_str());
        return false;
    }
    // From here on the system deletes it with its handle, whatever becomes of the process.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(name.c_str());
        OpenReadFailedBox(nullptr, name.c_str());
        return false;
    }
    const int fd = DescriptorOf(file);
    if (fd < 0) {
        OpenReadFailedBox(nullptr, name.c_str());
        return false;
    }
    const bool ok = CopyToStandardOutput(fd);
    _close(fd);
    return ok;
}
