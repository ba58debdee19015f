/*
 * Releases the global surface, then the entries StepQueue has not removed.
 */
#include "shell/shutdown_viewer.h"

#include "queue/file_queue.h"
#include "surface/surface.h"

void ShutdownViewer(WindowHandle window) {
    ZBfree(window, &Surface);
    FreeQueue();
}
