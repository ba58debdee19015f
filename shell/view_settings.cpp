#include "shell/view_settings.h"

// The title, "Amber"; the boxes' caption and the window class are "Ambre" (kBoxCaption),
// which says why the two differ.
ViewSettingsRecord ViewSettings = {"Amber Quill View", nullptr, 0, ShrinkIfLarger};
