/*
 * Reads back what a save left on disk and turns names into text for messages. A folder or path
 * that cannot be read gives an empty result, not an exception.
 */
#include "tests/support/save_fixture.h"

#include <algorithm>
#include <filesystem>

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatusOf(const std::string& path) {
    struct stat info = {};
    // lstat describes a symbolic link itself, not its target.
    if (lstat(path.c_str(), &info) != 0) {
        info = {};
    }
    return info;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return "{" + joined + "}";
}
