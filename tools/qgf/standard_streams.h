// Standard input and output as files: the loader and the writer work on paths, so a
// stream passes through a temporary file. Every failure is shown in a box and gives false.
#pragma once

#include <cstddef>
#include <string>

// How boxes name standard output.
inline constexpr char kStandardOutputName[] = "standard output";

// Where temporary files go: $TMPDIR, or /tmp.
std::string TemporaryDirectory();

// Writes every byte, going on after interruptions of the call. false on an error.
bool WriteAllTo(int fd, const void* data, size_t size);

// WriteAllTo for standard output. When nobody reads it any more, ends the process by
// SIGPIPE, as the write would have without qgf's workers ignoring that signal; call it only
// where no file of the process is left unfinished.
bool WriteToStandardOutput(const void* data, size_t size);

// Reads up to `size` bytes, going on after an interruption unless a stop was asked for.
// The count, 0 at the end, or -1 on an error.
long ReadSome(int fd, void* data, size_t size);

// Copies standard input into a temporary file that has no name left on disk, and gives
// a path under which it opens. Close `fd` when done.
bool CopyStandardInput(int& fd, std::string& path);

// false, after a box, when standard output is a terminal, which is no place for images.
bool StandardOutputTakesData();

// Copies the file open as `fd`, from where it stands, to standard output.
bool CopyToStandardOutput(int fd);
