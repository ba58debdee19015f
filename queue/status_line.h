// The window title's texts that name a path: the status line of a step ("(n):[i/m]|path",
// "Error|path") and the title after a save ("path is saved."). They live in fixed buffers,
// and a deep folder can make them longer than the buffer; the file name is what the user
// reads them for, so a path that does not fit keeps its name and loses the middle of its
// folder instead of its end.
#pragma once

#include <cstddef>

// The mark of what a cut left out: three dots, one byte each in every code page.
inline constexpr char kCutMark[] = "...";

// Writes before + path + after into dest (of `size` bytes). When that does not fit, the
// path's folder keeps its beginning and its end around kCutMark, as much of each as fits,
// and the file name stays whole; a file name that alone does not fit goes without its
// folder and keeps its own beginning and end around the mark. Every cut falls between
// whole characters of the active code page. `before` and `after` stay whole; only when
// they leave no room for the mark is the line cut at its end.
void FormatPathLine(char* dest, size_t size, const char* before, const char* path,
                    const char* after);
