// The viewer's start-up entry: registers the window class, creates the main window with
// a 640 x 480 client area and runs the message loop until the window is destroyed.
#pragma once

// The process's exit code, 0 after a normal close. The command line is not read.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// The instance the platform passed to WinMain, kept for the window's creation.
extern void* ProgramInstance;
