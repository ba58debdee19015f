// Temporary folders on POSIX systems.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "aqview-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards, and creates
    // the folder for this user alone.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken rights away from the folder; without them its entries could not be
    // listed or removed. Errors are ignored, as a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0;
}
