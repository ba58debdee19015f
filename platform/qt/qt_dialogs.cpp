#include "platform/qt/qt_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstring>

#include "platform/qt/qt_file_icons.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"

namespace {

// Trims first, so " *.* " also becomes "*"; other patterns keep their text.
QString QtPattern(QString pattern) {
    pattern = pattern.trimmed();
    return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern;
}

// Qt's dialog lets any name through whose folder does not exist; the request may forbid it.
class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget* parent, const QString& caption, bool pathMustExist)
        : QFileDialog(parent, caption), pathMustExist_(pathMustExist) {}

    // Returning without calling the base method keeps the dialog open, so the user can correct the
    // name after the warning.
    void accept() override {
        const QStringList files = selectedFiles();
        if (pathMustExist_ && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            // A folder itself passes, as Qt handles it. For /tmp/none/a.bmp the test falls on
            // /tmp/none, and the warning shows if that is not a folder.
            if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                // Qt's own words, so that its translations apply.
                QMessageBox::warning(
                    this, windowTitle(),
                    QCoreApplication::translate(
                        "QFileDialog",
                        "%1\nDirectory not found.\nPlease verify the correct directory name "
                        "was given.")
                        .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }

  private:
    bool pathMustExist_;
};

int RunFileDialog(FileDialogRequest* request, bool save) {
    if (request == nullptr || request->file == nullptr || request->fileSize == 0) {
        return DialogCancelled;
    }
    QWidget* parent = OwnerWidget(request->owner);
    const QString title = QString::fromUtf8(request->title != nullptr ? request->title : "");
    // Made before the dialog, so that it outlives the dialog's folder model, which uses it.
    NameIconProvider icons;
    FileDialog dialog(parent, title, (request->flags & DialogFlag::PathMustExist) != 0);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    // The list shows each filter's name as the request gives it, without the patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode((request->flags & DialogFlag::FileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                         : QFileDialog::AnyFile);
    if (save && (request->flags & DialogFlag::OverwritePrompt) == 0) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (request->defaultExtension != nullptr && request->defaultExtension[0] != '\0') {
        dialog.setDefaultSuffix(QString::fromUtf8(request->defaultExtension));
    }
    const QStringList filters = QtNameFilters(request->filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Index 0 (no custom filter) and any index out of range take the first pair.
        const uint32_t index = request->filterIndex;
        dialog.selectNameFilter(
            filters.value(index >= 1 && index <= static_cast<uint32_t>(filters.size())
                              ? static_cast<int>(index - 1)
                              : 0));
    }
    // The proposal, after the filter: choosing a filter may rewrite the proposed suffix.
    const size_t proposedLength = strnlen(request->file, request->fileSize);
    if (proposedLength > 0) {
        const QString proposed =
            QFile::decodeName(QByteArray(request->file, static_cast<qsizetype>(proposedLength)));
        dialog.selectFile(proposed);
    }

    // Qt opens its dialog at its owner's size, which cuts its columns in a small window.
    dialog.resize(UsableDialogSize(parent != nullptr ? parent->screen() : nullptr));
    int accepted;
    {
        ModalScope modal;
        accepted = dialog.exec();
    }
    if (accepted != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return DialogCancelled;
    }
    // The core refuses a path that it cannot hold whole, and names it in its own box.
    const QByteArray chosen = QFile::encodeName(dialog.selectedFiles().first());
    CopyCutUtf8(request->file, request->fileSize, chosen);
    return static_cast<uint64_t>(chosen.size()) < request->fileSize ? DialogChosen
                                                                    : DialogPathTooLong;
}

}  // namespace

QSize UsableDialogSize(const QScreen* screen) {
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QSize available =
        screen != nullptr ? screen->availableGeometry().size() : kFileDialogSize;
    // Width and height are limited separately: a work area of 1000 by 600 allows 800 by 480, so
    // the dialog keeps its full width and loses height.
    return kFileDialogSize.boundedTo(available * 4 / 5);
}

// Walks the list two texts at a time. "BMP", "*.bmp;*.dib" and the closing empty text give the one
// filter "BMP (*.bmp *.dib)". The closing empty text is required, since nothing else stops the
// walk.
QStringList QtNameFilters(const char* filter) {
    QStringList result;
    if (filter == nullptr) {
        return result;
    }
    const char* at = filter;
    while (*at != '\0') {
        const QString name = QString::fromUtf8(at);
        at += std::strlen(at) + 1;
        const QString patternText = QString::fromUtf8(at);
        // A name with no patterns after it leaves the pointer on the closing empty text; stepping
        // over that would run past the list.
        if (*at != '\0') {
            at += std::strlen(at) + 1;
        }
        QStringList patterns;
        for (const QString& pattern : patternText.split(u';', Qt::SkipEmptyParts)) {
            patterns.push_back(QtPattern(pattern));
        }
        // A pair without patterns matches every file.
        if (patterns.isEmpty()) {
            patterns.push_back(QStringLiteral("*"));
        }
        result.push_back(name + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return result;
}

int RunOpenDialog(FileDialogRequest* request) {
    return RunFileDialog(request, false);
}

int RunSaveDialog(FileDialogRequest* request) {
    return RunFileDialog(request, true);
}
