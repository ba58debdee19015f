/*
 * Ignores SIGXFSZ for the whole process, where the platform defines it.
 */
#include "files/file_size_limit.h"

#include <csignal>

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
