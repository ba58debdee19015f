#include "tools/qgf/stop_request.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void RequestStop(int signal) {
    stopSignal = signal;
}

}  // namespace

void InstallStopHandlers(bool onlyOnce) {
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read of standard input returns, and the run can end.
    action.sa_flags = onlyOnce ? SA_RESETHAND : 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return stopSignal;
}
