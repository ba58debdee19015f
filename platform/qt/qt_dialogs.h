// The open and save dialogs: Qt's own file dialogs, never a desktop portal or another
// toolkit's, so that they behave alike everywhere.
#pragma once

#include <QSize>
#include <QStringList>

class QScreen;

// The file dialogs' size, in logical pixels, where the screen has room for it.
inline const QSize kFileDialogSize(800, 560);

// The size a file dialog opens at on the screen (the primary one for none): kFileDialogSize,
// or four fifths of the screen's work area where that is smaller.
QSize UsableDialogSize(const QScreen* screen);

// The name filters of a request's filter list (pairs of zero-terminated texts, a name and
// its patterns separated by ';', ended by an empty text) as Qt writes them: the name, then
// the patterns in parentheses. "*.*" becomes "*", which matches names without a dot too.
QStringList QtNameFilters(const char* filter);
