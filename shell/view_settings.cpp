#include "shell/view_settings.h"

ViewSettingsRecord ViewSettings = {"Amber Quill View", nullptr, 0, ShrinkIfLarger};
