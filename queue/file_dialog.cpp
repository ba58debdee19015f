/*
 * Runs the open or save dialog on the caller's buffer, with a copy of the proposal kept to undo a
 * refused path.
 */
#include "queue/file_dialog.h"

#include <cstring>

#include "errors/error_box.h"
#include "surface/surface.h"

int ChooseFile(DialogKind kind, FileDialogRequest* request) {
    char proposal[kPathSize];
    const size_t size = request->fileSize < sizeof proposal ? request->fileSize : sizeof proposal;
    std::memcpy(proposal, request->file, size);
    const int result = kind == DialogKind::Save ? RunSaveDialog(request) : RunOpenDialog(request);
    if (result == DialogPathTooLong) {
        // The box reads the path from request->file, so it has to come before the proposal is
        // copied back.
        PathTooLongBox(request->owner, request->file);
        std::memcpy(request->file, proposal, size);
        return 0;
    }
    return result == DialogChosen ? 1 : 0;
}
