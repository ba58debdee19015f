#include "platform/win32/win32_dialogs.h"

#include <cstring>

#include "platform/win32/win32_handles.h"

namespace {

// Room for the proposal of any request, to put back what a failed dialog wrote over it.
constexpr uint32_t kProposalSize = 4096;

int RunDialog(FileDialogRequest* request, BOOL(APIENTRY* dialog)(OPENFILENAMEA*)) {
    OPENFILENAMEA record;
    FillFileDialogRecord(request, &record);
    char proposal[kProposalSize];
    const uint32_t kept = request->fileSize < kProposalSize ? request->fileSize : kProposalSize;
    std::memcpy(proposal, request->file, kept);
    if (dialog(&record)) {
        return DialogChosen;
    }
    // Cancelled, or failed: a buffer too small for the chosen path holds its length in its
    // first bytes then. No such path comes out of these dialogs, which stop near MAX_PATH,
    // far below the path buffers' 1040 bytes; the request is put back as it was either way.
    std::memcpy(request->file, proposal, kept);
    return DialogCancelled;
}

}  // namespace

void FillFileDialogRecord(const FileDialogRequest* request, OPENFILENAMEA* record) {
    std::memset(record, 0, sizeof *record);
    record->lStructSize = kFileDialogRecordSize;
    record->hwndOwner = NativeWindow(request->owner);
    record->lpstrFilter = request->filter;
    record->nFilterIndex = request->filterIndex;
    record->lpstrFile = request->file;
    record->nMaxFile = request->fileSize;
    record->lpstrTitle = request->title;
    record->Flags = request->flags;
    record->lpstrDefExt = request->defaultExtension;
}

int RunOpenDialog(FileDialogRequest* request) {
    return RunDialog(request, GetOpenFileNameA);
}

int RunSaveDialog(FileDialogRequest* request) {
    return RunDialog(request, GetSaveFileNameA);
}
