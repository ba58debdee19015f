// The platform of the core's tests: it records every box and every call in the order they
// came, keeps bitmaps in plain memory the tests can read, and can be told to fail. Its one
// window has a frame model a test sets, a canvas of the client area that the drawing
// writes into, dialogs answered from a script, drops of listed paths, and a message loop
// fed by the test.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/test_system.h"

struct RecordedBox {
    WindowHandle owner;
    std::string caption;
    std::string text;
    unsigned style;
};

enum class FailStep { None, MemoryContext, Bitmap };

// How the window's outer size becomes its client size. Borders are per side.
struct FrameModel {
    int32_t thinFrame = 3;    // a style without a sizing border
    int32_t sizingFrame = 4;  // a style with WS_THICKFRAME
    int32_t caption = 23;
    int32_t menuLine = 20;      // one line of the menu bar
    int32_t menuWrapWidth = 0;  // client areas narrower than this need more menu lines
    int32_t minimumWidth = 0;   // no window is made narrower
    int32_t menuWrapLines = 2;  // the lines of a menu bar narrower than menuWrapWidth
};

struct RecordedWindowClass {
    uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    std::string iconName;
    std::string menuName;
    std::string className;
};

struct RecordedCreation {
    std::string className;
    std::string title;
    uint32_t style = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct RecordedWindow {
    bool created = false;
    bool destroyed = false;
    bool visible = false;
    bool acceptsDrops = false;
    bool invalid = false;  // waiting for a paint
    uint32_t style = WindowStyle::OverlappedWindow;
    bool hasMenu = true;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;  // outer size
    int32_t height = 0;
    std::string title;
    std::map<uint32_t, bool> checks;  // command -> check mark, for every command of the menu
    WindowProcedure procedure = nullptr;
    Canvas canvas;
};

struct RecordedDialog {
    bool save = false;
    WindowHandle owner = nullptr;
    std::vector<std::string> filter;  // name, pattern, name, pattern, ...
    uint32_t filterIndex = 0;
    const char* fileBuffer = nullptr;
    std::string proposed;  // what the file buffer held when the dialog opened
    uint32_t fileSize = 0;
    std::string title;
    uint32_t flags = 0;
    std::string defaultExtension;
};

struct DialogAnswer {
    bool confirm;
    // Given the default extension when it has none, as the dialog does. Empty: the proposed
    // name is confirmed as it stands.
    std::string name;
};

struct PlatformDrop {
    std::vector<std::string> paths;
    bool released = false;
};

struct RecordingPlatform {
    std::vector<RecordedBox> boxes;
    // Called while a box is open, after it was recorded: what the user could see (or a
    // process that dies in its report would leave) at that moment.
    void (*whileBoxIsOpen)() = nullptr;
    std::vector<std::string> calls;
    int codePage = kSystemCodePage;
    PathSyntax pathSyntax = kSystemPathSyntax;
    FailStep failNext = FailStep::None;  // fails the next bitmap creation at this step
    uint64_t maxBitmapBytes = kMaxBitmapBytes;
    uint64_t lastBitmapRequest = 0;  // pixel bytes of the last bitmap asked for, made or not
    int liveContexts = 0;            // memory contexts, bitmaps and palettes not yet deleted
    int liveBitmaps = 0;
    int livePalettes = 0;
    int windowContextsHeld = 0;
    LogPalette lastPalette = {};

    FrameModel frame;
    bool failRegistration = false;
    bool failCreation = false;
    bool classRegistered = false;
    RecordedWindowClass windowClass;
    RecordedCreation creation;
    RecordedWindow window;
    std::vector<std::string> titles;
    std::map<DrawingContext, PaletteHandle> selectedPalettes;

    std::deque<DialogAnswer> dialogAnswers;
    std::vector<RecordedDialog> dialogs;
    int unscriptedDialogs = 0;  // dialogs that opened with no answer left: cancelled

    std::vector<std::unique_ptr<PlatformDrop>> drops;
    std::string programPath = "/opt/aqview/bin/aqview";

    std::deque<WindowMessage> messages;  // fed by the test, taken by GetNextMessage
    bool quitPosted = false;
    int exitCode = 0;
    bool loopRanDry = false;  // the loop asked for a message when none was left
};

// The exit code GetNextMessage hands out when the test's messages ran out.
inline constexpr int kRanDryExitCode = 0x7D7D;

extern RecordingPlatform Recorder;

// A window handle for the tests: the one window of the recording platform.
WindowHandle TestWindow();

// Forgets everything recorded and every failure asked for.
void ResetRecorder();

// Gives the window (created or not) a client area of this size, by the frame model.
void SetTestClientArea(int32_t width, int32_t height);
int32_t ClientWidth();
int32_t ClientHeight();

// A drop of the listed paths, to travel in the wParam of WM_DROPFILES.
DropHandle MakeDrop(const std::vector<std::string>& paths);
uintptr_t DropParam(DropHandle drop);

// Queues a message for the window, to be taken by the message loop.
void FeedMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The platform's readable name of a message code, as the calls record it.
std::string MessageName(uint32_t message);
