// The heap blocks of queue entries. Kept apart so that a test can link a version that runs
// out of memory on demand.
#pragma once

#include <cstddef>

// None when no memory could be had.
void* AllocateQueueEntry(size_t bytes);
void FreeQueueEntry(void* block);
