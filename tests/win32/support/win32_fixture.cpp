/*
 * Two file-level records tie this together. Messages of a window from MakeWindow reach
 * RecordingProcedure, which logs them in Log for the tests to query. ModalAnswer fills pending,
 * its hook notes the dialog being created, and its timer answers it from inside the modal loop.
 * There is a single pending record, so only one ModalAnswer may live at a time.
 */
#include "tests/win32/support/win32_fixture.h"

#include "port/messages.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"

ProcedureLog Log;

namespace {

struct PendingAnswer {
    std::function<void(HWND)> answer;
    HHOOK hook = nullptr;
    HWND dialog = nullptr;
    UINT_PTR timer = 0;
    // Counts from the constructor at first, then again from the moment of the answer.
    ULONGLONG since = 0;  // milliseconds; <chrono> has a text that code page 932 lacks
    bool answered = false;
    bool cancelled = false;
};

PendingAnswer pending;

LRESULT CALLBACK WatchCreations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && pending.dialog == nullptr) {
        HWND created = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(created, name, sizeof name);
        const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        // Child dialogs are passed over, so that the answer gets the top-level one.
        if (std::string(name) == "#32770" && (create->lpcs->style & WS_CHILD) == 0) {
            pending.dialog = created;
        }
    }
    return CallNextHookEx(pending.hook, code, wParam, lParam);
}

// Runs inside the dialog's own modal loop, which dispatches the thread's timers.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const ULONGLONG waited = GetTickCount64() - pending.since;
    if (pending.dialog == nullptr || !IsWindow(pending.dialog)) {
        return;
    }
    if (!pending.answered) {
        // The hook notes the handle before the dialog has its controls; an OK button shows that it
        // has been filled.
        if (GetDlgItem(pending.dialog, IDOK) != nullptr) {
            // Set before the call, since an answer that pumps messages can bring Tick in again.
            // The local copy stays valid even if pending is replaced meanwhile.
            pending.answered = true;
            pending.since = GetTickCount64();
            const std::function<void(HWND)> answer = pending.answer;
            answer(pending.dialog);
        } else if (waited > 5000) {
            // A dialog without an OK button is closed unanswered, so the destructor still reports
            // the failure.
            PostMessageA(pending.dialog, WM_CLOSE, 0, 0);
        }
    } else if (waited > 5000 && !pending.cancelled) {
        // Tick returns every 20 ms; this keeps the failure to one report.
        pending.cancelled = true;
        ADD_FAILURE() << "the dialog stayed open after its answer";
        PostMessageA(pending.dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

}  // namespace

intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    // Logged before the handler runs, so messages it answers itself are recorded too.
    Log.messages.push_back({message, wParam, lParam});
    if (Log.handler) {
        if (const std::optional<intptr_t> answer = Log.handler(window, message, wParam, lParam)) {
            return *answer;
        }
    }
    if (message == Message::Destroy) {
        PostQuit(0);
        return 0;
    }
    return DefaultProcessing(window, message, wParam, lParam);
}

void PumpMessages() {
    MSG message;
    // The bound ends the loop even if messages keep coming, as for a paint that is never
    // validated.
    for (int round = 0; round < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        if (message.message == WM_QUIT) {
            // A quit left by a destroyed window is dropped here, or it would end a later modal
            // loop.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

ModalAnswer::ModalAnswer(std::function<void(HWND)> answer) {
    pending = PendingAnswer{};
    pending.answer = std::move(answer);
    pending.since = GetTickCount64();
    pending.hook = SetWindowsHookExA(WH_CBT, WatchCreations, nullptr, GetCurrentThreadId());
    // Without a window the system picks the timer's id, which the destructor needs to stop it.
    pending.timer = SetTimer(nullptr, 0, 20, Tick);
}

ModalAnswer::~ModalAnswer() {
    KillTimer(nullptr, pending.timer);
    UnhookWindowsHookEx(pending.hook);
    if (!pending.answered) {
        ADD_FAILURE() << "no dialog or box opened to be answered";
    }
    pending = PendingAnswer{};
}

std::vector<uint32_t> MessageCodes() {
    std::vector<uint32_t> codes;
    for (const LoggedMessage& m : Log.messages) {
        codes.push_back(m.message);
    }
    return codes;
}

int CountOf(uint32_t message) {
    int count = 0;
    for (const LoggedMessage& m : Log.messages) {
        count += m.message == message ? 1 : 0;
    }
    return count;
}

void Win32Test::SetUp() {
    Log = ProcedureLog{};
}

void Win32Test::TearDown() {
    if (window != nullptr && IsWindow(Native())) {
        DestroyWindow(Native());
    }
    PumpMessages();
    // A class can be unregistered only once its windows are gone.
    UnregisterClassA(kTestClass, GetModuleHandleA(nullptr));
    Log = ProcedureLog{};
}

WindowHandle Win32Test::MakeWindow(bool show) {
    const WindowClassRecord record = {kProgramClassStyle, RecordingProcedure, kIconName, kMenuName,
                                      kTestClass};
    EXPECT_NE(RegisterWindowClass(&record), 0);
    const WindowCreation creation = {
        kTestClass, "Amber Quill View", WindowStyle::OverlappedWindow, 0, 0, 640, 480};
    window = CreateMainWindow(&creation);
    EXPECT_NE(window, nullptr);
    if (show && window != nullptr) {
        ShowMainWindow(window, ShowCommand::Default);
        UpdateMainWindow(window);
    }
    return window;
}
