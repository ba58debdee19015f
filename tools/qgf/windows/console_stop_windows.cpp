#include <windows.h>

#include "tools/qgf/windows/console_stop.h"

namespace {

volatile LONG stopRequests = 0;
HANDLE stopEvent = nullptr;

BOOL WINAPI RequestStop(DWORD /*event*/) {
    InterlockedIncrement(&stopRequests);
    SetEvent(stopEvent);
    // Handled: the process goes on until the run has ended as it should. For the console's
    // closing and the session's end the system ends it after a few seconds all the same.
    return TRUE;
}

}  // namespace

void InstallConsoleStop() {
    if (stopEvent == nullptr) {
        stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetConsoleCtrlHandler(RequestStop, TRUE);
    }
}

int StopRequests() {
    return static_cast<int>(InterlockedCompareExchange(&stopRequests, 0, 0));
}

void* StopEvent() {
    return stopEvent;
}
