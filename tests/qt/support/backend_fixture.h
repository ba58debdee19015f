// A main window of the Qt backend driven by the tests' own window procedure, which records
// every message and can be told how to answer; and helpers that pump the message loop and
// answer the modal dialogs and boxes the backend opens.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "port/platform_window.h"

// Qt's strings and sizes in test failures, as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

struct LoggedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct ProcedureLog {
    std::vector<LoggedMessage> messages;
    std::vector<std::vector<std::string>> drops;  // the paths of each drop received
    // Answers a message before the default handling; no value lets the default run.
    std::function<std::optional<intptr_t>(WindowHandle, uint32_t, uintptr_t, intptr_t)> handler;
};

extern ProcedureLog Log;

// The tests' procedure: records, then paints nothing, reads and releases drops, posts the
// quit on WM_DESTROY and leaves the rest to default processing.
intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);

// The device pixel ratio of the run: each run of the Qt tests is at one, fixed when the
// application starts (--device-pixel-ratio, 1 without it), and every test runs at each
// ratio of the runs (tests/CMakeLists.txt). Set before the tests are registered.
void SetExpectedDevicePixelRatio(double ratio);
double ExpectedDevicePixelRatio();

// The cases, where the run's sizes in device pixels are exact: at a whole ratio. At a
// fractional one Qt sizes windows in whole logical pixels, within a device pixel of the
// size asked for, and such cases are not made.
template <typename Case>
std::vector<Case> WhereSizesAreExact(std::vector<Case> cases) {
    const double ratio = ExpectedDevicePixelRatio();
    return ratio == static_cast<double>(static_cast<int>(ratio)) ? cases : std::vector<Case>{};
}

// The test screen's size in device pixels (tests/qt/support/qt_test_main.cpp).
inline const QSize kTestScreen(1600, 1000);

// Processes Qt's events and dispatches every queued message, until nothing is left.
void PumpMessages();
// Runs the loop as ViewerMain does until the quit; returns its exit code. A watchdog posts
// the quit with 99 after `seconds`.
int RunMessageLoop(int seconds = 10);

// Calls `answer` with the next modal widget that opens (a dialog or box; not the one open
// now), from inside its modal loop. The test fails if none opens within five seconds, and a modal
// widget still open five seconds after the answer is rejected, so that no test hangs.
void AnswerNextModal(std::function<void(QWidget*)> answer);

// Whether a message of this code was logged, and how many.
int CountOf(uint32_t message);
std::vector<uint32_t> MessageCodes();

// The widgets behind a handle.
QWidget* MainWidgetOf(WindowHandle window);
QWidget* ClientWidgetOf(WindowHandle window);

inline constexpr char kTestClass[] = "Ambre Quill View";

class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Registers the class (style CS_* as given) and creates the window, shown or not.
    WindowHandle MakeWindow(uint32_t classStyle, bool show = true);

    WindowHandle window = nullptr;
};
