// What the file system's callers learn of a failed KERNEL32 call: errno, as on every
// system the seam serves.
#pragma once

#include <windows.h>

// Sets errno from the thread's last error (or from `error`).
void SetErrnoFromLastError();
void SetErrnoFromError(DWORD error);
