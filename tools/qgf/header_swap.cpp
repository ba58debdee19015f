#include "tools/qgf/header_swap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "errors/error_box.h"
#include "files/load_graphic.h"
#include "port/file_system.h"
#include "text/bounded_text.h"
#include "tools/qgf/output_folder.h"
#include "tools/qgf/refusal.h"
#include "tools/qgf/standard_streams.h"

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
// The header, the IHDR chunk's 13 data bytes and its CRC: a stream shorter than this
// holds no image in either form.
constexpr size_t kHeadSize = kQgfHeaderSize + 13 + 4;

constexpr uint8_t kQgfHeader[kQgfHeaderSize] = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};

bool IsPngHead(const uint8_t* head) {
    return std::memcmp(head, kPngRestoreHeader, kQgfHeaderSize) == 0;
}

bool IsQgfHead(const uint8_t* head) {
    return std::memcmp(head, kQgfMagic, sizeof kQgfMagic) == 0;
}

// Where the bytes go: standard output as it stands, or a file that takes its name only
// once it is complete.
struct Destination {
    bool standardOutput = false;
    OutputFile file;
};

bool Open(Destination& destination, const Job& job) {
    destination.standardOutput = job.output == kStandardStream;
    if (destination.standardOutput) {
        return StandardOutputTakesData();
    }
    if (!MakeFolderOfOutput(job.output)) {
        return false;
    }
    if (OpenOutput(destination.file, job.output.c_str())) {
        return true;
    }
    OpenWriteFailedBox(nullptr, job.output.c_str());
    return false;
}

// The buffer is reused for the next bytes, so they are written before this returns.
bool Write(Destination& destination, const void* data, size_t size) {
    if (destination.standardOutput) {
        return WriteToStandardOutput(data, size);
    }
    return WriteOutput(destination.file, data, size) && FlushOutput(destination.file);
}

bool Commit(Destination& destination) {
    return destination.standardOutput || CommitOutput(destination.file);
}

void Abandon(Destination& destination) {
    if (!destination.standardOutput) {
        AbandonOutput(destination.file);
    }
}

int OpenInput(const Job& job) {
    if (job.input == kStandardStream) {
        return STDIN_FILENO;
    }
    const int fd = OpenRegularFile(job.input.c_str());
    if (fd < 0) {
        OpenReadFailedBox(nullptr, job.input.c_str());
    }
    return fd;
}

// Copies the input to the job's output, its first 16 bytes replaced by `header`, once
// `accepts` has approved its first kHeadSize bytes; `refusal` is the detail otherwise.
bool SwapHeader(const Job& job, bool (*accepts)(const uint8_t*), const char* refusal,
                const uint8_t* header) {
    if (ShowRefusal(job)) {
        return false;
    }
    const int in = OpenInput(job);
    if (in < 0) {
        return false;
    }
    std::vector<uint8_t> buffer(kCopyBufferSize);
    const int64_t headLength = ReadUnlessStopped(in, buffer.data(), kHeadSize);
    bool ok = headLength >= 0;
    if (!ok) {
        ErrorBox(nullptr, ErrRead, nullptr);
    } else if (static_cast<size_t>(headLength) < kHeadSize || !accepts(buffer.data())) {
        CopyText(MessageText, sizeof MessageText, refusal);
        ErrorBox(nullptr, ErrGeneral, MessageText);
        ok = false;
    }
    Destination destination;
    ok = ok && Open(destination, job);
    if (ok) {
        std::memcpy(buffer.data(), header, kQgfHeaderSize);
        bool written = Write(destination, buffer.data(), kHeadSize);
        bool readFailed = false;
        while (written) {
            const int64_t got = ReadUnlessStopped(in, buffer.data(), buffer.size());
            if (got <= 0) {
                readFailed = got < 0;
                break;
            }
            written = Write(destination, buffer.data(), static_cast<size_t>(got));
        }
        // The unfinished file goes before the box: whatever becomes of the process while it
        // reports, nothing of the file is left.
        if (readFailed) {
            Abandon(destination);
            ErrorBox(nullptr, ErrRead, nullptr);
            ok = false;
        } else if (!written || !Commit(destination)) {
            Abandon(destination);
            const char* name =
                destination.standardOutput ? kStandardOutputName : job.output.c_str();
            WriteFailedBox(nullptr, name);
            ok = false;
        }
    }
    if (in != STDIN_FILENO) {
        close(in);
    }
    return ok;
}

}  // namespace

bool MakeQgf(const Job& job) {
    return SwapHeader(job, IsPngHead, "not a PNG file whose first chunk is a 13-byte IHDR",
                      kQgfHeader);
}

bool RestorePng(const Job& job) {
    return SwapHeader(job, IsQgfHead, "header id error", kPngRestoreHeader);
}
