// Reading what tests/support/sync_probe.cpp wrote down: the fsyncs of a program, in order.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct SyncEntry {
    bool folder;
    std::string node;  // "DEV:INO"
};

// The node of `path` as the probe writes it.
inline std::string NodeOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return "missing";
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

inline std::vector<SyncEntry> ReadSyncLog(const std::string& path) {
    std::vector<SyncEntry> entries;
    const Bytes bytes = ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const size_t space = line.find(' ');
        entries.push_back({line.substr(0, space) == "folder", line.substr(space + 1)});
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return entries;
}

// How many times the folder at `path` was flushed.
inline int FolderSyncs(const std::vector<SyncEntry>& entries, const std::string& path) {
    int count = 0;
    for (const SyncEntry& entry : entries) {
        count += entry.folder && entry.node == NodeOf(path);
    }
    return count;
}
