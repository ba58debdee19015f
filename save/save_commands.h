// The two save commands: through the save dialog, and the quick save that reuses the
// directory of the last save without asking.
#pragma once

#include "port/platform.h"
#include "surface/surface.h"

// The save dialog's file-name buffer, and the name whose directory quick save reuses.
// Empty until the first save command while an image is shown; never emptied again.
extern char SavePath[kPathSize];

// Proposes a name, lets the user confirm or change it, and writes the shown image as BMP.
// Nothing for an empty surface.
void SaveWithDialog(WindowHandle window);

// Writes at once into the directory of the last save path, under the shown file's base
// name; the dialog's command as long as no save path has been set.
void QuickSave(WindowHandle window);
