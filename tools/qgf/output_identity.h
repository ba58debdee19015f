// How qgf tells files and folders apart on its system, and the limits of its paths: what
// decides that two outputs are one file (tools/qgf/job_plan.h) and that a path cannot be
// written whole. One implementation a system (output_identity_posix.cpp;
// windows/output_identity_windows.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// A file's identity: its device and inode, or its volume serial number and file index.
using FileIdentity = std::pair<uint64_t, uint64_t>;

// false when there is nothing at `path` to identify.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

// The name of an output inside a folder whose identity is known, as the system compares
// names there: as it is on POSIX, folded to one case on Windows.
std::string ComparedName(const std::string& name);

// The whole path normalised as text, for an output whose folder does not exist.
std::string NormalisedPath(const std::string& folder, const std::string& name);

// Why the system would not take `output` whole (too long a path or name), or empty.
std::string OutputLengthRefusal(const std::string& output);

// The folder as the beginning of a path: with a separator at its end.
std::string WithFolderSeparator(const std::string& folder);

// The folder part of a path as its text gives it, without its last separator: "" for a bare
// name. No link is followed: the folders of a tree kept under -o DIR are made by their
// names.
std::string FolderOfPath(const std::string& path);
