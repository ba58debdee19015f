// The icons and types the file dialogs show beside each name, told by the name alone. Qt's
// own provider reads each file's first bytes to type it (QMimeDatabase's content match), on
// the thread that lists the folder: a file whose reads block (a hung network file, a
// device's file in /proc) stops that thread for good, and the dialog can then never close,
// since it waits for the thread. A name costs no read.
#pragma once

#include <QFileIconProvider>

class NameIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};
