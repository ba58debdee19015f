// The files the user opened or dropped, shown one at a time, the one added last first.
// An entry remembers which of its frames comes next and stays at the head until its last
// frame was shown.
#pragma once

#include <cstdint>

#include "port/platform.h"
#include "surface/surface.h"

struct QueueEntry {
    QueueEntry* next;
    int32_t nextFrame;  // counted from 1: the frame the next step of this entry loads
    char path[];        // stored inline, in the same heap block, with its terminator
};

struct FileQueue {
    QueueEntry* head;  // the entry the next step shows
    int32_t count;     // always the number of entries reachable from head
};

extern FileQueue Queue;

enum StepMode : int32_t {
    NextFrame = 0,  // the next frame of the head entry, or the next entry after its last
    NextFile = 1,   // the next entry, once the head was shown
};

// The status line in the title holds at most this many bytes and its terminator.
inline constexpr int kStatusLineSize = 256;

// Puts a copy of the path in front. 1; or 0 after the memory box, the queue unchanged.
int PushFile(WindowHandle window, const char* path);

// Loads the next frame into the surface and writes the status line into the window's
// title. 1 when a frame was loaded and shown; 0 for an empty queue, a failed load, or a
// NextFile step that found nothing behind the entry it removed.
int StepQueue(WindowHandle window, ZBsurface* surface, int32_t mode);

// Frees every entry and leaves the queue empty. Always 1.
int FreeQueue();
