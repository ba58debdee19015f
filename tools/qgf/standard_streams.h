// Standard input and output as files: the loader and the writer work on paths, so a
// stream passes through a temporary file. Every failure is shown in a box and gives false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How boxes name standard output.
inline constexpr char kStandardOutputName[] = "standard output";

// WriteAll for standard output. When nobody reads it any more, ends the process by
// SIGPIPE, as the write would have without qgf's workers ignoring that signal; call it only
// where no file of the process is left unfinished.
bool WriteToStandardOutput(const void* data, size_t size);

// ReadFully that gives up, with -1, when an interruption asked the run to stop: reading
// standard input can wait for ever, and a stop must still end the run.
int64_t ReadUnlessStopped(int fd, void* data, size_t size);

// Copies standard input into a temporary file that has no name left on disk, and gives
// a path under which it opens. Close `fd` when done.
bool CopyStandardInput(int& fd, std::string& path);

// false, after a box, when standard output is a terminal, which is no place for images.
bool StandardOutputTakesData();

// Copies the file open as `fd`, from where it stands, to standard output.
bool CopyToStandardOutput(int fd);

// Writes the surface as a BMP to standard output, through a temporary file, since the
// writer replaces its target by renaming and standard output cannot be renamed over.
bool SaveSurfaceToStandardOutput();
