// What a windowed program needs from the platform beyond the common part: the main
// window and its messages, the open and save dialogs, dropped files, the program's own
// path, and drawing on the window. The viewer's backends define all of it; a program
// without a window (the console backend) defines none of it and links nothing that calls
// it.
#pragma once

#include <cstdint>

#include "port/platform.h"

struct PlatformDrop;
using DropHandle = PlatformDrop*;  // travels in the wParam of a drop message

// ---- The program's entry --------------------------------------------------------------

// Defined by the program, not the platform: the backend's real entry (main() on Linux,
// WinMain on Windows) calls it once its toolkit is up, and returns its result, the
// process's exit code. It is not itself named WinMain, since mingw gives any function of
// that name C linkage and takes it for the program's entry.
int ViewerMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// ---- The window -------------------------------------------------------------------

// A window procedure: every message of the main window goes through it.
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct WindowClassRecord {
    uint32_t style;  // CS_* flags
    WindowProcedure procedure;
    const char* iconName;  // a resource of the program's own
    const char* menuName;  // a resource of the program's own
    const char* className;
    // The background is always the black brush, the cursor always the arrow.
};

struct WindowCreation {
    const char* className;
    const char* title;
    uint32_t style;  // WS_* flags
    int32_t x;
    int32_t y;
    int32_t width;  // outer size
    int32_t height;
};

struct WindowMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// 0 when the class cannot be registered.
int RegisterWindowClass(const WindowClassRecord* windowClass);
// The window's procedure receives WM_CREATE before this returns. None on failure.
WindowHandle CreateMainWindow(const WindowCreation* creation);
void ShowMainWindow(WindowHandle window, int showCommand);
// Paints the window at once.
void UpdateMainWindow(WindowHandle window);
// From now on, files dropped on the window arrive as WM_DROPFILES.
void AcceptDroppedFiles(WindowHandle window);

// Takes the next message for any window of the thread; 0 when it is WM_QUIT.
int GetNextMessage(WindowMessage* message);
// Turns key messages into character messages.
void TranslateKeys(const WindowMessage* message);
// Hands the message to its window's procedure.
void DispatchToWindow(const WindowMessage* message);

// Hands a message to the window's procedure at once and returns its result.
intptr_t SendToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Ends the message loop with the exit code.
void PostQuit(int exitCode);
// The platform's default processing of a message.
intptr_t DefaultProcessing(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

void SetWindowTitle(WindowHandle window, const char* title);
// The client rectangle: left and top are 0.
void ReadClientRect(WindowHandle window, Rect* rect);
// The outer rectangle, in screen coordinates.
void ReadWindowRect(WindowHandle window, Rect* rect);
// Turns a client rectangle into the window rectangle for the style, with or without a menu
// bar.
void EstimateWindowRect(Rect* rect, uint32_t style, bool hasMenu);
// Resizes the window; its position and z-order stay. Nonzero on success.
int ResizeWindowKeepingPosition(WindowHandle window, int32_t width, int32_t height);

// Sets or clears the check mark of the command in the menu bar's pop-up at the position.
void SetMenuCheck(WindowHandle window, int popupPosition, uint32_t command, bool checked);

// ---- Dialogs, drops and the program's file ----------------------------------------

struct FileDialogRequest {
    WindowHandle owner;
    // Pairs of zero-terminated texts, a name and its patterns, ended by an empty text.
    const char* filter;
    uint32_t filterIndex;
    char* file;  // the proposed name in, the chosen path out
    uint32_t fileSize;
    const char* title;
    uint32_t flags;  // OFN_* flags
    const char* defaultExtension;
};

// What a file dialog ended with.
enum DialogResult : int {
    DialogCancelled = 0,  // or the dialog failed: request->file is as it was
    DialogChosen = 1,     // the chosen file's full path is in request->file
    // The chosen path does not fit request->file. The buffer holds as much of it as fits,
    // cut at a whole character, for the core's box to name it; it is no path to use.
    DialogPathTooLong = 2,
};

// Modal; one of the results above.
int RunOpenDialog(FileDialogRequest* request);
int RunSaveDialog(FileDialogRequest* request);

uint32_t DropFileCount(DropHandle drop);
// Copies the path of file `index` into the buffer, cut to fit with its terminator, and gives
// the path's whole length in bytes, without the terminator: the buffer held it whole when
// that is less than its size.
uint32_t DropFilePath(DropHandle drop, uint32_t index, char* buffer, uint32_t size);
void ReleaseDrop(DropHandle drop);

// The full path of the program's own file.
void ProgramFilePath(char* buffer, uint32_t size);

// ---- Drawing on the window ----------------------------------------------------------

// Begins painting: the area to be painted is filled with the black background.
void BeginWindowPaint(WindowHandle window);
void EndWindowPaint(WindowHandle window);

void FillBlack(DrawingContext context, const Rect* rect);
// Copies width x height pixels from (sourceX, sourceY) of the source to (x, y).
void CopyImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DrawingContext source, int32_t sourceX, int32_t sourceY);
// Stretches the source rectangle onto the destination rectangle.
void StretchImage(DrawingContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  DrawingContext source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight);
// Selects the palette into the context, never forced to the background; returns the one
// selected before.
PaletteHandle SelectPaletteInto(DrawingContext context, PaletteHandle palette);
void RealizePaletteIn(DrawingContext context);
