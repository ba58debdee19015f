#include "platform/qt/qt_file_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace {

// A folder and what is no regular file (a pipe, a device) are typed by what the system
// says of them, which reads nothing; every other file by its name.
bool ByName(const QFileInfo& info) {
    return info.isFile();
}

QMimeType TypeByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

}  // namespace

QIcon NameIconProvider::icon(const QFileInfo& info) const {
    if (!ByName(info)) {
        return QFileIconProvider::icon(info);
    }
    const QMimeType mime = TypeByName(info);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
}

QString NameIconProvider::type(const QFileInfo& info) const {
    if (!ByName(info)) {
        return QFileIconProvider::type(info);
    }
    return TypeByName(info).comment();
}
