/*
 * Follows the links at the end of a path one by one, then splits the result into folder and name.
 * A path that does not exist yet is split as it stands.
 */
#include "tools/qgf/output_landing.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up after as many links in a row.
constexpr int kMaxLinks = 40;

OutputLanding Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

OutputLanding LandingOf(const std::string& path) {
    std::string at = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), text, sizeof text);
        // A full buffer may hold a cut target, so the link itself is kept.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
            break;
        }
        const std::string target(text, static_cast<size_t>(length));
        // A relative target counts from the link's folder: "/a/b" pointing to "c/d" becomes
        // "/a/c/d".
        at = target[0] == '/' ? target : Split(at).folder + "/" + target;
    }
    return Split(at);
}
