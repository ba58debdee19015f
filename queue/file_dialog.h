// The open and save dialogs as the commands run them. A path chosen there that does not
// fit the request's buffer is refused, as every path too long for its buffer is: a cut
// path names another file.
#pragma once

#include "port/platform_window.h"

enum class DialogKind { Open, Save };

// Runs the dialog on the request, whose buffer is at most kPathSize bytes. 1 when a file
// was chosen, its full path in the buffer; 0 when the user cancelled, and after the box of
// a path too long, with the buffer holding its proposal again: nothing is chosen then.
int ChooseFile(DialogKind kind, FileDialogRequest* request);
