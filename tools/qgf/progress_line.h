// The one-line counter of a batch on a terminal: files done of all, files a second and the
// time left, redrawn in place, taken away before any other line is written, so that no
// message ever shares its line.
#pragma once

#include <cstddef>
#include <string>

struct ProgressLine {
    bool enabled = false;
    std::string label;
    size_t total = 0;       // the files to convert
    size_t skipped = 0;     // the files left as they were (-n, -u), not among them
    double startedAt = -1;  // the monotonic clock's seconds when the first file was handed out
    std::string shownText;
    bool shown = false;
};

// The counter's text after `elapsed` seconds: "qgf bmp: 120/1000 (2 failed), 48.0 files/s,
// 0:18 left". The speed and the time left come once a second has passed and a file is done:
// before that they would be guesses.
std::string ProgressText(const ProgressLine& progress, size_t done, size_t failed, double elapsed);

// Draws the counter unless it already shows this text.
void DrawProgress(ProgressLine& progress, size_t done, size_t failed);

// Writes a whole line of text to standard error, the counter taken away first.
void WriteMessageLine(ProgressLine& progress, const std::string& line);

// Takes the counter away for good.
void ClearProgress(ProgressLine& progress);
