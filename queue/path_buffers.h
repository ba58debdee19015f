// The two path buffers shared by the window procedure and the save commands.
#pragma once

#include "surface/surface.h"

// The last path chosen in the open dialog or dropped on the window; the open dialog
// proposes it, and it seeds the first save.
extern char OpenPath[kPathSize];

// The save dialog's file-name buffer, and the name whose directory quick save reuses.
// Empty until the first save command while an image is shown; never emptied again.
extern char SavePath[kPathSize];
