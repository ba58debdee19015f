// The coded error boxes that report every failure to the user, and the shared text buffer
// in which callers format their details just before use.
#pragma once

#include "port/platform.h"

enum ErrorCode : int {
    ErrMemory = -1,
    ErrNotFound = -2,  // any file that cannot be opened, for reading or for writing
    ErrRead = -3,
    ErrWrite = -4,
    ErrGeneral = -5,
};

// The caption of every error box, and also the main window's class name: one text for both.
// It is not the window title, "Amber Quill View" (ViewSettings.title): "Ambre" has two
// letters the other way round, and on purpose. The program has always used the one text
// for its boxes and its class and the other for its title, and each stays exactly where it
// was used, so that the boxes keep their caption, a native tool that finds the window by
// its class name still finds it, and the title reads as it always did. Neither is a typo
// of the other; do not make them agree.
inline constexpr char kBoxCaption[] = "Ambre Quill View";

inline constexpr int kMessageTextSize = 1024;
extern char MessageText[kMessageTextSize];

// Shows the box for `code`, with `detail` (none or empty: no detail) behind the code's
// joiner, and returns when the user has closed it.
void ErrorBox(WindowHandle owner, int code, const char* detail);

// The box for a path that does not fit the buffer that would hold it. Such a path is
// refused rather than cut, since a cut path names another file or folder.
void PathTooLongBox(WindowHandle owner, const char* path);

// The boxes of a file that cannot be opened for reading ("File Not Found : at open read
// file [path]"), that cannot be opened for writing ("... open write file [path]"), and
// that could not be written whole ("File Write Error : at write file [path]").
void OpenReadFailedBox(WindowHandle owner, const char* path);
void OpenWriteFailedBox(WindowHandle owner, const char* path);
void WriteFailedBox(WindowHandle owner, const char* path);
