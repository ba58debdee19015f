// The recording platform's dialogs, answered from the test's script, its drops of listed
// paths, and the program's own path.
#include <cstring>

#include "tests/support/recording_platform.h"
#include "text/bounded_text.h"

namespace {

// Splits a run of null-ended texts that closes with an empty one. That empty text is what stops
// the loop, so a filter that is not null must end with it.
std::vector<std::string> FilterTexts(const char* filter) {
    std::vector<std::string> texts;
    if (filter == nullptr) {
        return texts;
    }
    for (const char* at = filter; *at != '\0'; at += std::strlen(at) + 1) {
        texts.emplace_back(at);
    }
    return texts;
}

// A name whose last part has no dot gets the default extension, as the desktop's dialog
// does it.
std::string WithDefaultExtension(const std::string& name, const char* extension) {
    if (extension == nullptr || extension[0] == '\0') {
        return name;
    }
    // The dot is looked for only after the last slash or backslash, so a folder's dot does not
    // count: a.b/pic with bmp becomes a.b/pic.bmp, while pic.dib stays as it is.
    const size_t lastSeparator = name.find_last_of("\\/");
    const size_t start = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    if (name.find('.', start) != std::string::npos) {
        return name;
    }
    return name + "." + extension;
}

// Records the request first, so that even a cancelled or unscripted dialog leaves its record. Open
// and save dialogs take their answers from the same queue, one per dialog.
int RunDialog(bool save, FileDialogRequest* request) {
    Recorder.calls.push_back(save ? "RunSaveDialog" : "RunOpenDialog");
    RecordedDialog dialog;
    dialog.save = save;
    dialog.owner = request->owner;
    dialog.filter = FilterTexts(request->filter);
    dialog.filterIndex = request->filterIndex;
    dialog.fileBuffer = request->file;
    // Copied now, because the chosen name may overwrite the buffer further down.
    dialog.proposed = request->file != nullptr ? request->file : "";
    dialog.fileSize = request->fileSize;
    dialog.title = request->title != nullptr ? request->title : "";
    dialog.flags = request->flags;
    dialog.defaultExtension = request->defaultExtension != nullptr ? request->defaultExtension : "";
    Recorder.dialogs.push_back(dialog);

    if (Recorder.dialogAnswers.empty()) {
        ++Recorder.unscriptedDialogs;
        return DialogCancelled;
    }
    const DialogAnswer answer = Recorder.dialogAnswers.front();
    Recorder.dialogAnswers.pop_front();
    if (!answer.confirm) {
        return DialogCancelled;  // the buffer is not written
    }
    if (answer.name.empty()) {
        return DialogChosen;
    }
    // A name that does not fit is handed back cut, as the platform's dialogs do it.
    const std::string chosen = WithDefaultExtension(answer.name, request->defaultExtension);
    CopyText(request->file, request->fileSize, chosen.c_str());
    // The ending null needs a place too: a fileSize of 8 holds 7 characters, and a name of 8 is
    // reported as too long.
    return chosen.size() < request->fileSize ? DialogChosen : DialogPathTooLong;
}

}  // namespace

int RunOpenDialog(FileDialogRequest* request) {
    return RunDialog(false, request);
}

int RunSaveDialog(FileDialogRequest* request) {
    return RunDialog(true, request);
}

// The recorder owns the drop. Each has its own allocation, so a handle stays valid when later
// drops make the vector grow.
DropHandle MakeDrop(const std::vector<std::string>& paths) {
    Recorder.drops.push_back(std::make_unique<PlatformDrop>());
    Recorder.drops.back()->paths = paths;
    return Recorder.drops.back().get();
}

uintptr_t DropParam(DropHandle drop) {
    return reinterpret_cast<uintptr_t>(drop);
}

uint32_t DropFileCount(DropHandle drop) {
    Recorder.calls.push_back("DropFileCount");
    return static_cast<uint32_t>(drop->paths.size());
}

// Returns the full length of the path even when the buffer holds less; an index past the end gives
// an empty text and 0.
uint32_t DropFilePath(DropHandle drop, uint32_t index, char* buffer, uint32_t size) {
    Recorder.calls.push_back("DropFilePath(" + std::to_string(index) + ")");
    const std::string path = index < drop->paths.size() ? drop->paths[index] : "";
    CopyText(buffer, size, path.c_str());
    return static_cast<uint32_t>(path.size());
}

// Only marks the drop and keeps its memory, so that a second release can still be told apart in
// the calls.
void ReleaseDrop(DropHandle drop) {
    Recorder.calls.push_back(drop->released ? "ReleaseDrop(again)" : "ReleaseDrop");
    drop->released = true;
}

void ProgramFilePath(char* buffer, uint32_t size) {
    Recorder.calls.push_back("ProgramFilePath");
    CopyText(buffer, size, Recorder.programPath.c_str());
}
