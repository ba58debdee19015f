// The one-line counter of a batch on a terminal: redrawn in place, taken away before any
// other line is written, so that no message ever shares its line.
#pragma once

#include <cstddef>
#include <string>

struct ProgressLine {
    bool enabled = false;
    std::string label;
    size_t total = 0;
    size_t shownDone = 0;
    size_t shownFailed = 0;
    bool shown = false;
};

// Draws the counter unless it already shows these numbers.
void DrawProgress(ProgressLine& progress, size_t done, size_t failed);

// Writes a whole line of text to standard error, the counter taken away first.
void WriteMessageLine(ProgressLine& progress, const std::string& line);

// Takes the counter away for good.
void ClearProgress(ProgressLine& progress);
