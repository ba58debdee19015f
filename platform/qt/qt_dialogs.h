// The open and save dialogs: Qt's own file dialogs, never a desktop portal or another
// toolkit's, so that they behave alike everywhere.
#pragma once

#include <QStringList>

// The name filters of a request's filter list (pairs of zero-terminated texts, a name and
// its patterns separated by ';', ended by an empty text) as Qt writes them: the name, then
// the patterns in parentheses. "*.*" becomes "*", which matches names without a dot too.
QStringList QtNameFilters(const char* filter);
