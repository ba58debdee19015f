// A program that writes files must outlive a file size limit (RLIMIT_FSIZE). By default
// the system ends the process with SIGXFSZ at the write that crosses the limit, before
// the writer can show its box and remove its temporary file; ignored, the signal turns
// into a write that fails with EFBIG, which the writer reports like any other.
#pragma once

// Call once where a program starts (the viewer and every tool), before any file is saved.
void IgnoreFileSizeSignal();
