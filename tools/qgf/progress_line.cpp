/*
 * Builds the counter's text and keeps it on one line of standard error. The `shown` flag and the
 * last text in ProgressLine let DrawProgress skip needless writes and tell the other functions
 * whether there is a counter to erase.
 */
#include "tools/qgf/progress_line.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "port/file_system.h"
#include "tools/qgf/system.h"

namespace {

// Back to the start of the line, and the line erased.
constexpr char kEraseLine[] = "\r\033[K";

std::string Duration(double seconds) {
    // Rounded before it is split, so the seconds never read 60: 59.6 gives 1:00, and 3725 gives
    // 1:02:05.
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string ProgressText(const ProgressLine& progress, size_t done, size_t failed, double elapsed) {
    std::string text =
        progress.label + ": " + std::to_string(done) + "/" + std::to_string(progress.total);
    std::string counts;
    if (failed != 0) {
        counts = std::to_string(failed) + " failed";
    }
    if (progress.skipped != 0) {
        counts += (counts.empty() ? "" : ", ") + std::to_string(progress.skipped) + " skipped";
    }
    if (!counts.empty()) {
        text += " (" + counts + ")";
    }
    // A file done also keeps the rate above zero for the division below. With 120 of 1000 done in
    // 2.5 seconds the rate is 48, and 880 / 48 = 18.3 shows as 0:18 left. `done` must not exceed
    // the total, as the difference is unsigned.
    if (elapsed >= 1 && done > 0) {
        const double rate = static_cast<double>(done) / elapsed;
        char speed[32];
        std::snprintf(speed, sizeof speed, rate < 10 ? "%.1f" : "%.0f", rate);
        text += std::string(", ") + speed + " files/s, " +
                Duration(static_cast<double>(progress.total - done) / rate) + " left";
    }
    return text;
}

void DrawProgress(ProgressLine& progress, size_t done, size_t failed) {
    if (!progress.enabled) {
        return;
    }
    // Until the start is set the elapsed time counts as 0, which leaves out the speed and the time
    // left.
    const double elapsed = progress.startedAt < 0 ? 0 : MonotonicSeconds() - progress.startedAt;
    const std::string text = ProgressText(progress, done, failed, elapsed);
    if (progress.shown && text == progress.shownText) {
        return;
    }
    const std::string line = kEraseLine + text;
    WriteAll(STDERR_FILENO, line.data(), line.size());
    progress.shown = true;
    progress.shownText = text;
}

void WriteMessageLine(ProgressLine& progress, const std::string& line) {
    // One write for the erasure and the line, so nothing comes between them.
    const std::string text = (progress.shown ? kEraseLine : "") + line;
    // No newline is added: `line` must bring its own, or the next counter drawn would erase it.
    WriteAll(STDERR_FILENO, text.data(), text.size());
    // Makes the next DrawProgress draw again even if its text has not changed.
    progress.shown = false;
}

void ClearProgress(ProgressLine& progress) {
    if (progress.shown) {
        // The size less one leaves out the terminating zero byte.
        WriteAll(STDERR_FILENO, kEraseLine, sizeof kEraseLine - 1);
    }
    progress.shown = false;
    // Later calls of DrawProgress do nothing, while WriteMessageLine still writes.
    progress.enabled = false;
}
