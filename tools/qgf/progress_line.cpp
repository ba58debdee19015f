#include "tools/qgf/progress_line.h"

#include <unistd.h>

#include "port/file_system.h"

namespace {

// Back to the start of the line, and the line erased.
constexpr char kEraseLine[] = "\r\033[K";

}  // namespace

void DrawProgress(ProgressLine& progress, size_t done, size_t failed) {
    if (!progress.enabled ||
        (progress.shown && done == progress.shownDone && failed == progress.shownFailed)) {
        return;
    }
    std::string text = kEraseLine + progress.label + ": " + std::to_string(done) + "/" +
                       std::to_string(progress.total);
    if (failed != 0) {
        text += " (" + std::to_string(failed) + " failed)";
    }
    WriteAll(STDERR_FILENO, text.data(), text.size());
    progress.shown = true;
    progress.shownDone = done;
    progress.shownFailed = failed;
}

void WriteMessageLine(ProgressLine& progress, const std::string& line) {
    // One write for the erasure and the line, so nothing comes between them.
    const std::string text = (progress.shown ? kEraseLine : "") + line;
    WriteAll(STDERR_FILENO, text.data(), text.size());
    progress.shown = false;
}

void ClearProgress(ProgressLine& progress) {
    if (progress.shown) {
        WriteAll(STDERR_FILENO, kEraseLine, sizeof kEraseLine - 1);
    }
    progress.shown = false;
    progress.enabled = false;
}
