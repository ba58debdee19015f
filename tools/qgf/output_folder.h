// The folder that -o names, made when it is not there yet, with the folders above it, as
// `mkdir -p` would: a script that converts into a new folder should not have to make it.
#pragma once

#include <string>

// true when `folder` is a folder now; otherwise `error` says why it is not.
bool MakeOutputFolder(const std::string& folder, std::string& error);

// Makes the folder an output goes into when it is not there yet (a folder of the tree kept
// under -o DIR), just before the output is written; false, after a box saying why, when it
// cannot be made.
bool MakeFolderOfOutput(const std::string& output);
