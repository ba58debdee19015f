// The files under a folder, for -r: every regular file of the tree, found as find finds
// them. Links are not followed unless asked (-L): a link in the tree is neither a file nor a
// folder of it. Only regular files are taken, so nothing in a tree can make a run wait
// (a FIFO, a device). The folder named itself is walked even when it is reached through a
// link, as find -H does.
#pragma once

#include <string>
#include <vector>

struct TreeEntry {
    std::string path;     // the folder as named, then the names below it
    std::string below;    // the part below the folder as named: "2024/05/photo.QGF"
    std::string problem;  // not empty: a folder that could not be walked, and why
    bool file = true;     // false: met but left out (a link, a FIFO, a device, a socket),
                          // or a folder below the root, listed before what is in it
};

// Every regular file under `root`, its folders taken in the order of their names' bytes,
// each file before the folders below it that sort after it (so the same tree gives the
// same list on every machine). With `followLinks`, links are followed to what they name, a
// link to nothing is left out, and a folder that leads back to one above it is walked once
// only (a problem). A folder that cannot be read is a problem entry of its own. What is met
// and left out is listed too, so that a list naming it as well can leave it out alike.
void WalkTree(const std::string& root, bool followLinks, std::vector<TreeEntry>& entries);

// What the files of a tree must begin with: the "QueltGF" magic, or a PNG's signature.
enum class TreeFileKind { Qgf, Png };

// true when the regular file at `path` begins as `kind` says; opened without waiting, so a
// file that became something else since it was found is no file of the kind.
bool BeginsAsKind(const std::string& path, TreeFileKind kind);
