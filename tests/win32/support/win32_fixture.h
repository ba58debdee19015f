// A main window of the win32 backend driven by the tests' own window procedure, which records
// every message and can be told how to answer; and helpers that pump the thread's messages
// and answer the modal dialogs and boxes the backend opens. The suite runs under Wine's null
// display driver: windows exist and get their messages, nothing is shown.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "port/platform_window.h"

struct LoggedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct ProcedureLog {
    std::vector<LoggedMessage> messages;
    // Answers a message before the default handling; no value lets the default run.
    std::function<std::optional<intptr_t>(WindowHandle, uint32_t, uintptr_t, intptr_t)> handler;
};

extern ProcedureLog Log;

// The tests' procedure: records, posts the quit on WM_DESTROY and leaves the rest to default
// processing.
intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);

// Dispatches every message waiting for the thread, until none is left.
void PumpMessages();

// While it lives, calls `answer` with the next dialog or message box of the thread, from
// inside its modal loop, once the box is up. If none opened by its end, or none opens
// within five seconds, the test fails; one still open five seconds after the answer is
// cancelled, so that no test hangs.
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(HWND)> answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;
};

// Codes of the messages logged, in order.
std::vector<uint32_t> MessageCodes();
int CountOf(uint32_t message);

inline constexpr char kTestClass[] = "Ambre Quill View";
inline constexpr uint32_t kProgramClassStyle = 0x200B;

class Win32Test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Registers the class with the program's style, icon and menu, and creates the window
    // as the program does, shown or not.
    WindowHandle MakeWindow(bool show = true);
    HWND Native() const { return reinterpret_cast<HWND>(window); }

    WindowHandle window = nullptr;
};
