/*
 * Lists everything below a folder, depth first and in name order, and tells a file's kind from its
 * first bytes. WalkTree starts the chain of ancestors with the root, and Walk extends it by one
 * folder for each level it enters. Problems with a folder become entries with a message, so the
 * rest of the tree is still walked.
 */
#include "tools/qgf/tree_walk.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/qgf_format.h"
#include "port/file_system.h"
#include "tools/qgf/collection_system.h"

namespace {

// One folder on the way from the root to the folder being read; the path is kept for the loop
// message.
struct Ancestor {
    FileIdentity identity;
    std::string path;
};

std::string Join(const std::string& folder, const std::string& name) {
    // Keeps a root of / from giving //name.
    if (!folder.empty() && IsPathSeparatorAt(folder, folder.size() - 1)) {
        return folder + name;
    }
    return folder + "/" + name;
}

// `path` opens the folder, while `below` is the same place relative to the root, empty for the
// root itself. `ancestors` must end with the folder at `path`.
void Walk(const std::string& path, const std::string& below, bool followLinks,
          std::vector<Ancestor>& ancestors, std::vector<TreeEntry>& entries) {
    std::vector<FolderEntry> children;
    std::string error;
    // The folder named itself is walked even when it is a link, as find -H walks it.
    if (!ReadFolderEntries(path, ancestors.size() == 1 || followLinks, followLinks, children,
                           error)) {
        entries.push_back({path, below, "cannot read the folder: " + error, true});
        return;
    }
    // Sorting makes the order of the entries independent of the order in which the system lists a
    // folder.
    std::sort(children.begin(), children.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& child : children) {
        const std::string childPath = Join(path, child.name);
        const std::string childBelow = below.empty() ? child.name : below + "/" + child.name;
        if (child.kind != EntryKind::Folder) {
            entries.push_back(
                {childPath, childBelow, std::string(), child.kind == EntryKind::File});
            continue;
        }
        if (followLinks) {
            // Only the folders above are compared, not every folder seen: two links to one folder
            // outside the chain are both walked, and only a link back up is cut.
            const auto loop = std::find_if(
                ancestors.begin(), ancestors.end(),
                [&](const Ancestor& ancestor) { return ancestor.identity == child.identity; });
            if (loop != ancestors.end()) {
                entries.push_back({childPath, childBelow,
                                   "file system loop: it is the folder [" + loop->path +
                                       "] above it, which is walked once only",
                                   true});
                continue;
            }
        }
        // Added before the descent, so a folder precedes its contents.
        entries.push_back({childPath, childBelow, std::string(), false});
        ancestors.push_back({child.identity, childPath});
        Walk(childPath, childBelow, followLinks, ancestors, entries);
        ancestors.pop_back();
    }
}

}  // namespace

void WalkTree(const std::string& root, bool followLinks, std::vector<TreeEntry>& entries) {
    // Walk recognises the root by a chain of exactly one, so the root must be in it from the
    // start.
    std::vector<Ancestor> ancestors = {{FolderIdentity(root), root}};
    Walk(root, std::string(), followLinks, ancestors, entries);
}

bool BeginsAsKind(const std::string& path, TreeFileKind kind) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
        return false;
    }
    uint8_t head[8] = {};
    const int64_t got = ReadFully(fd, head, sizeof head);
    CloseFile(fd);
    // The two kinds differ in length: a QGF file needs only its magic, the other kind all eight
    // bytes. The sizes are cast to signed so that a failed read's negative count compares as too
    // short.
    if (kind == TreeFileKind::Qgf) {
        return got >= static_cast<int64_t>(sizeof kQgfMagic) &&
               std::memcmp(head, kQgfMagic, sizeof kQgfMagic) == 0;
    }
    return got == static_cast<int64_t>(sizeof head) &&
           std::memcmp(head, kPngRestoreHeader, sizeof head) == 0;
}
