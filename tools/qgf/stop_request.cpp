#include "tools/qgf/stop_request.h"

#include <csignal>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t stopRequests = 0;

void RequestStop(int signal) {
    if (stopSignal == 0) {
        stopSignal = signal;
    }
    stopRequests = stopRequests + 1;
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    // One at a time, so that no request is lost in the count.
    action.sa_mask = StopSignals();
    // No SA_RESTART: a blocked read of standard input returns, and the run can end.
    action.sa_flags = 0;
    for (const int signal : kStopSignals) {
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return stopSignal;
}

int StopRequests() {
    return stopRequests;
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals) {
        sigaddset(&signals, signal);
    }
    return signals;
}
