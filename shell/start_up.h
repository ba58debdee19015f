// The viewer's start-up entry, ViewerMain (declared with the window part of the platform,
// whose real entry calls it): registers the window class, creates the main window with a
// 640 x 480 client area and runs the message loop until the window is destroyed.
#pragma once

#include "port/platform_window.h"

// The instance the platform passed to ViewerMain, kept for the window's creation.
extern void* ProgramInstance;
