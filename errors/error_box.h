// The coded error boxes that report every failure to the user, and the shared text buffer
// in which callers format their details just before use.
#pragma once

#include "platform/platform.h"

enum ErrorCode : int {
    ErrMemory = -1,
    ErrNotFound = -2,  // any file that cannot be opened, for reading or for writing
    ErrRead = -3,
    ErrWrite = -4,
    ErrGeneral = -5,
};

// The caption of every error box; also the main window's class name. Not the title.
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
