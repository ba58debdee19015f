#include "tools/qgf/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "errors/error_box.h"
#include "files/save_bmp.h"
#include "port/file_system.h"
#include "surface/surface.h"
#include "text/bounded_text.h"
#include "tools/qgf/leftovers.h"
#include "tools/qgf/stop_request.h"

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
// Copies everything from `in` to `out`; the name is for the boxes.
bool CopyStream(int in, int out, const char* outName) {
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
        const int64_t got = ReadUnlessStopped(in, buffer.data(), buffer.size());
        if (got < 0) {
            // An interrupted read is the run ending, which is reported as a whole.
            if (StopSignal() == 0) {
                ErrorBox(nullptr, ErrRead, nullptr);
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        const bool written = out == STDOUT_FILENO
                                 ? WriteToStandardOutput(buffer.data(), static_cast<size_t>(got))
                                 : WriteAll(out, buffer.data(), static_cast<size_t>(got));
        if (!written) {
            WriteFailedBox(nullptr, outName);
            return false;
        }
    }
}

}  // namespace

bool WriteToStandardOutput(const void* data, size_t size) {
    if (WriteAll(STDOUT_FILENO, data, size)) {
        return true;
    }
    if (errno == EPIPE) {
        // Nobody reads any more (qgf info | head): end as a program that writes to a pipe
        // ends then, quietly, by the signal that a write to a closed pipe would give.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    return false;
}

int64_t ReadUnlessStopped(int fd, void* data, size_t size) {
    return ReadFully(fd, data, size, [] { return StopSignal() != 0; });
}

bool CopyStandardInput(int& fd, std::string& path) {
    std::string name = StreamCopyPattern("input");
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        OpenWriteFailedBox(nullptr, name.c_str());
        return false;
    }
    // Nameless at once, so that nothing stays behind whatever happens next; until then its
    // name tells whose it is (tools/qgf/leftovers.h).
    unlink(name.c_str());
    if (!CopyStream(STDIN_FILENO, fd, name.c_str())) {
        close(fd);
        fd = -1;
        return false;
    }
    path = "/dev/fd/" + std::to_string(fd);
    return true;
}

bool StandardOutputTakesData() {
    if (isatty(STDOUT_FILENO) == 0) {
        return true;
    }
    FormatText(MessageText, sizeof MessageText, "%s is a terminal: redirect it to a file or a pipe",
               kStandardOutputName);
    ErrorBox(nullptr, ErrGeneral, MessageText);
    return false;
}

bool CopyToStandardOutput(int fd) {
    return CopyStream(fd, STDOUT_FILENO, kStandardOutputName);
}

// The temporary file is a name of this process's own (made with O_EXCL), which the writer
// then replaces.
bool SaveSurfaceToStandardOutput() {
    std::string name = StreamCopyPattern("output");
    const int placeholder = mkostemp(name.data(), O_CLOEXEC);
    if (placeholder < 0) {
        OpenWriteFailedBox(nullptr, name.c_str());
        return false;
    }
    close(placeholder);
    // Should the process die while the writer reports a failure, this empty file still has
    // its name; the pid in it lets whoever outlives the process remove it.
    if (SaveBmp(nullptr, name.c_str(), &Surface) != 1) {
        unlink(name.c_str());
        return false;
    }
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // Nameless from here on, so that nothing is left whatever happens while it is copied or
    // while a failure is reported.
    unlink(name.c_str());
    if (fd < 0) {
        OpenReadFailedBox(nullptr, name.c_str());
        return false;
    }
    const bool ok = CopyToStandardOutput(fd);
    close(fd);
    return ok;
}
