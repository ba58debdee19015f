// Where a save lands on Windows: the path itself, split into its folder and name. The
// writer follows no link there (a link or other reparse point is written in place), so no
// link is followed here either.
#include "queue/path_split.h"
#include "tools/qgf/output_landing.h"

OutputLanding LandingOf(const std::string& path) {
    const size_t folder = FolderLength(path.c_str());
    if (folder == 0) {
        return {".", path};
    }
    std::string folderPath = path.substr(0, folder);
    // The folder without its last separator, but a root ("\", "D:\") or a drive ("D:") as
    // it is, since "D:" alone and "D:\" are different folders; "D:." for the drive's
    // current folder, so that it opens as a folder.
    const char last = folderPath.back();
    if (last == ':') {
        folderPath += '.';
    } else if (folder > 1 && !(folder == 3 && path[1] == ':')) {
        folderPath.pop_back();
    }
    return {folderPath, path.substr(folder)};
}
