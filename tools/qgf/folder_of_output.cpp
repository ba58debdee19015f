// The folders of a tree kept under -o DIR are made as their first file needs them: a run
// makes no folder for files it does not write.
#include <string>

#include "errors/error_box.h"
#include "text/bounded_text.h"
#include "tools/qgf/collection_system.h"
#include "tools/qgf/output_folder.h"
#include "tools/qgf/output_identity.h"

bool MakeFolderOfOutput(const std::string& output) {
    const std::string folder = FolderOfPath(output);
    if (folder.empty() || IsFolder(folder)) {
        return true;
    }
    std::string error;
    if (MakeOutputFolder(folder, error)) {
        return true;
    }
    CopyText(MessageText, sizeof MessageText, error.c_str());
    ErrorBox(nullptr, ErrGeneral, MessageText);
    return false;
}
