// The path buffer of the files that come in: the window procedure writes each path chosen
// in the open dialog or dropped on the window into it, and the save commands read it.
#pragma once

#include "surface/surface.h"

// The last path chosen in the open dialog or dropped on the window; the open dialog
// proposes it, and it seeds the first save.
extern char OpenPath[kPathSize];
