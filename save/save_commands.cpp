#include "save/save_commands.h"

#include "errors/error_box.h"
#include "files/save_bmp.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "queue/file_dialog.h"
#include "queue/open_path.h"
#include "queue/status_line.h"
#include "save/program_directory.h"
#include "save/save_names.h"
#include "surface/surface.h"
#include "text/bounded_text.h"

char SavePath[kPathSize];

namespace {

// Pairs of a name and its pattern, the list ended by an empty text (the literal's own
// terminator).
constexpr char kSaveFilter[] = "BMP file\0*.BMP\0すべてのファイル\0*.*\0";
constexpr char kSaveTitle[] = "ファイルにセーブ";
constexpr char kSaveExtension[] = ".BMP";

// false after its box when the name would not fit the path buffer; SavePath is then as it was.
bool ProposeName(WindowHandle window) {
    const bool seeded = SavePath[0] == '\0';
    if (seeded) {
        // Only the seed's directory matters: MakeSaveName replaces its name.
        if (OpenPath[0] != '\0') {
            CopyText(SavePath, sizeof SavePath, OpenPath);
        } else {
            ProgramDirectory(SavePath);
            AppendText(SavePath, sizeof SavePath, "dummy.bmp");
        }
    }
    if (MakeSaveName(SavePath, Surface.path, kSaveExtension, Surface.frameCount,
                     Surface.frameIndex) == 1) {
        return true;
    }
    // Named in the box as far as it goes; nothing is written anywhere.
    char name[3 * kPathSize];
    ComposeSaveName(name, sizeof name, SavePath, Surface.path, kSaveExtension, Surface.frameCount,
                    Surface.frameIndex);
    PathTooLongBox(window, name);
    if (seeded) {
        // No save location was ever proposed, so quick save must still ask first.
        SavePath[0] = '\0';
    }
    return false;
}

void WriteAndReport(WindowHandle window) {
    if (SaveBmp(window, SavePath, &Surface) != 1) {
        return;  // the writer has shown its box; the title stays
    }
    // "%s is saved.": the title names the file shown, not the file written.
    FormatPathLine(MessageText, sizeof MessageText, "", Surface.path, " is saved.");
    SetWindowTitle(window, MessageText);
}

}  // namespace

void SaveWithDialog(WindowHandle window) {
    if (Surface.bitsPerPixel == 0) {
        return;
    }
    if (!ProposeName(window)) {
        return;
    }
    FileDialogRequest request{};
    request.owner = window;
    request.filter = kSaveFilter;
    request.filterIndex = 0;
    request.file = SavePath;
    request.fileSize = sizeof SavePath;
    request.title = kSaveTitle;
    request.flags =
        DialogFlag::OverwritePrompt | DialogFlag::HideReadOnly | DialogFlag::PathMustExist;
    request.defaultExtension = "BMP";
    if (ChooseFile(DialogKind::Save, &request) == 0) {
        return;  // SavePath keeps the proposal, for the next quick save
    }
    WriteAndReport(window);
}

void QuickSave(WindowHandle window) {
    if (Surface.bitsPerPixel == 0) {
        return;
    }
    if (SavePath[0] == '\0') {
        SaveWithDialog(window);
        return;
    }
    if (!ProposeName(window)) {
        return;
    }
    WriteAndReport(window);
}
