// The viewer's start-up entry: registers the window class, creates the main window with
// a 640 x 480 client area and runs the message loop until the window is destroyed.
//
// It is called by the backend's real entry: main() on Linux, WinMain on Windows. It is not
// itself named WinMain, since mingw gives any function of that name C linkage and takes it
// for the program's entry.
#pragma once

// The process's exit code, 0 after a normal close. The command line is not read.
int ViewerMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// The instance the platform passed to ViewerMain, kept for the window's creation.
extern void* ProgramInstance;
