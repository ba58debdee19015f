/*
 * Carries one fuzz input from its bytes to a verdict on the globals that a load leaves behind.
 * BeginInput clears Surface and the recorder and installs the allocation hooks, WriteInputFile
 * puts the bytes where the loader can read them, CheckLoad holds the result against Surface,
 * MessageText and the recorded boxes, and EndInput frees the surface and counts what is left.
 * CheckLoad must come before EndInput, which wipes the surface it reads. A broken property ends
 * the process in Finding.
 */
#include "fuzz/fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors/error_box.h"
#include "files/allocation.h"
#include "files/load_graphic.h"
#include "port/file_system.h"
#include "surface/surface.h"
#include "tests/support/png_fixture.h"
#include "tests/support/recording_platform.h"

namespace {

// Empty until ChoosePaths has run; the first character doubles as its flag.
char inputPath[256];
char findingText[128];
char outputPath[256];

// The first byte is widened before the shift, since 0x80 << 24 would not fit an int. The bytes 0,
// 0, 1, 2 give 258.
uint32_t Big32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

void WriteFile(const char* path, const uint8_t* data, size_t size) {
    // Inputs share one path, so truncation keeps the tail of a longer earlier input out of a
    // shorter one.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !WriteAll(fd, data, size)) {
        CloseFile(fd);
        Finding("cannot write the input file");
    }
    close(fd);
}

// Runs at a normal exit only: abort skips atexit handlers, so a finding leaves the input file in
// place.
void RemoveFiles() {
    unlink(inputPath);
    unlink(outputPath);
}

// Memory-backed when it can be, so that a run costs no disk.
void ChoosePaths() {
    if (inputPath[0] != '\0') {
        return;
    }
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process id keeps fuzzers running side by side out of each other's files.
    const int pid = static_cast<int>(getpid());
    std::snprintf(inputPath, sizeof inputPath, "%s/aqfuzz-%d.qgf", dir, pid);
    std::snprintf(outputPath, sizeof outputPath, "%s/aqfuzz-%d.bmp", dir, pid);
    std::atexit(RemoveFiles);
}

// Every block of the loader and the decoder passes here, so that a block beyond the
// harness's limit is a finding in the replay too, not only under libFuzzer's own limit.
void* HarnessAllocate(AllocationSite /*site*/, size_t bytes) {
    if (bytes > kFuzzMaxBlockBytes) {
        std::snprintf(findingText, sizeof findingText, "a heap block of %zu bytes", bytes);
        Finding(findingText);
    }
    return std::malloc(bytes);
}

void HarnessRelease(void* block) {
    std::free(block);
}

// The pages go to the platform, as in the programs.
constexpr AllocationHooks kHarnessHooks = {HarnessAllocate, HarnessRelease, DiscardPages,
                                           PrefaultPages};

// The decoder's box: its lines, each ended by a newline, unless the last was cut where
// MessageText is full.
bool IsDecoderWarning(const RecordedBox& box) {
    // back() needs a character: CheckLoad has refused boxes with empty text before it asks this.
    const bool whole = box.text.back() == '\n' || box.text.size() == sizeof MessageText - 1;
    return box.caption == kBoxCaption && box.text.rfind(std::string(inputPath) + ": ", 0) == 0 &&
           box.text.find(": libpng warning: ") != std::string::npos && whole;
}

bool IsErrorBox(const RecordedBox& box) {
    return box.style == kBoxIconError && !box.text.empty() &&
           (box.caption == kBoxCaption || box.caption == "Error!");
}

}  // namespace

void Finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    for (const RecordedBox& box : Recorder.boxes) {
        std::fprintf(stderr, "  box [%s] %s\n", box.caption.c_str(), box.text.c_str());
    }
    std::abort();
}

void BeginInput() {
    ChoosePaths();
    // Clears without releasing, so EndInput must have freed the previous surface first.
    std::memset(&Surface, 0, sizeof Surface);
    ResetRecorder();
    Recorder.maxBitmapBytes = kFuzzMaxBitmapBytes;
    allocationHooks = &kHarnessHooks;
}

const char* WriteInputFile(const uint8_t* data, size_t size) {
    ChoosePaths();
    if (size > kRepairFlagOffset && (data[kRepairFlagOffset] & 1) != 0) {
        // The repair works on a copy because the caller's bytes are const and CheckLoad later
        // reads the claimed size from them.
        Bytes repaired(data, data + size);
        RepairChunkCrcs(repaired);
        WriteFile(inputPath, repaired.data(), repaired.size());
    } else {
        WriteFile(inputPath, data, size);
    }
    return inputPath;
}

const char* OutputFilePath() {
    ChoosePaths();
    return outputPath;
}

void CheckLoad(int result, const uint8_t* data, size_t size) {
    if (strnlen(MessageText, sizeof MessageText) == sizeof MessageText) {
        Finding("MessageText lost its terminator");
    }
    for (const RecordedBox& box : Recorder.boxes) {
        if (!IsErrorBox(box)) {
            Finding("a box without the error form");
        }
    }
    // Every box but a failure's last is a warning of the decoder, at most ten of them and
    // one that says that further ones are not shown.
    const size_t warnings =
        Recorder.boxes.size() - (result == 0 && !Recorder.boxes.empty() ? 1 : 0);
    // A failure with three boxes counts two warnings, a success with three counts three. A failure
    // with none counts 0 instead of wrapping around, and is reported below.
    if (warnings > 11) {
        Finding("more than eleven boxes of decoder warnings");
    }
    for (size_t i = 0; i < warnings; ++i) {
        if (!IsDecoderWarning(Recorder.boxes[i])) {
            Finding("a box before the last that is no decoder warning");
        }
    }
    if (result == 0) {
        if (Recorder.boxes.empty()) {
            Finding("a failure shown in no box");
        }
        if (Surface.path[0] != '\0' || Surface.frameCount != 0) {
            Finding("a failed load set the path or the frame numbers");
        }
        return;
    }
    if (result != 1) {
        Finding("a result other than 0 and 1");
    }
    // Width and height lie at bytes 16 to 23, after the 8-byte signature and the 4-byte length and
    // type of IHDR, so the reads below need 24 bytes.
    if (size < 24) {
        Finding("a picture from a file too short for its IHDR");
    }
    const uint32_t width = Big32(data + 16);
    const uint32_t height = Big32(data + 20);
    if (Surface.bitsPerPixel != 24 || Surface.orientation != -1 ||
        static_cast<uint32_t>(Surface.width) != width ||
        static_cast<uint32_t>(Surface.height) != height || Surface.pixels == nullptr) {
        Finding("a picture whose surface is not the file's 24-bit top-down image");
    }
    if (Surface.header.biSizeImage != SurfaceStride(&Surface) * height) {
        Finding("a picture whose header does not match its rows");
    }
    if (std::strcmp(Surface.path, inputPath) != 0 || Surface.frameCount != 1 ||
        Surface.frameIndex != 1) {
        Finding("a picture without its path and frame numbers");
    }
}

void EndInput() {
    // Freed before the counts are read, since a loaded surface may still hold platform objects.
    // Failed loads pass here too, so what they left behind is also counted.
    ZBfree(TestWindow(), &Surface);
    std::memset(&Surface, 0, sizeof Surface);
    if (Recorder.liveContexts != 0 || Recorder.liveBitmaps != 0 || Recorder.livePalettes != 0 ||
        Recorder.windowContextsHeld != 0) {
        Finding("a platform object outlived the surface");
    }
}
