// The file size limit on POSIX systems, where crossing it raises a signal.
#include "port/file_system.h"

#include <csignal>

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
