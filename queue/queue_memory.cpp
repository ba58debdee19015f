/*
 * Queue entries come from malloc and go back through free.
 */
#include "queue/queue_memory.h"

#include <cstdlib>

void* AllocateQueueEntry(size_t bytes) {
    return std::malloc(bytes);
}

void FreeQueueEntry(void* block) {
    std::free(block);
}
