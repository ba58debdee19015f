/*
 * Keeps the files to show in a linked list, Queue, and steps through their frames. PushFile puts a
 * path in front, so it interrupts the entry shown so far. StepQueue loads the head's next frame
 * into the surface, writes the title, and drops the entry after its last frame or a failed load.
 */
#include "queue/file_queue.h"

#include <cstddef>
#include <cstring>

#include "errors/error_box.h"
#include "files/load_graphic.h"
#include "port/platform_window.h"
#include "queue/queue_memory.h"
#include "queue/status_line.h"
#include "text/bounded_text.h"

FileQueue Queue;

namespace {

// Takes the head off and frees it; the entry behind it starts at its first frame.
void RemoveHead() {
    QueueEntry* removed = Queue.head;
    Queue.head = removed->next;
    FreeQueueEntry(removed);
    --Queue.count;
    if (Queue.head != nullptr) {
        // An entry interrupted by a later push had already counted up, so it is shown again from
        // frame 1.
        Queue.head->nextFrame = 1;
    }
}

}  // namespace

int PushFile(WindowHandle window, const char* path) {
    const size_t length = std::strlen(path);
    auto* entry =
        static_cast<QueueEntry*>(AllocateQueueEntry(offsetof(QueueEntry, path) + length + 1));
    if (entry == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        return 0;
    }
    std::memcpy(entry->path, path, length + 1);
    entry->next = Queue.head;
    entry->nextFrame = 1;
    Queue.head = entry;
    ++Queue.count;
    return 1;
}

int StepQueue(WindowHandle window, ZBsurface* surface, int32_t mode) {
    if (Queue.head == nullptr) {
        SetWindowTitle(window, "No Data");
        return 0;
    }
    // A head still at frame 1 has not been shown, so a file just pushed is not skipped.
    if (mode == NextFile && Queue.head->nextFrame > 1) {
        RemoveHead();
        if (Queue.head == nullptr) {
            return 0;
        }
    }
    QueueEntry* entry = Queue.head;
    const int32_t frame = entry->nextFrame;
    entry->nextFrame = frame + 1;
    const int result = LoadGraphic(window, surface, entry->path, frame);

    // "(%d):[%d/%d]|%s" or "Error|%s", with a path too long for the line cut in its folder.
    char counts[64];
    if (result != 0) {
        FormatText(counts, sizeof counts, "(%d):[%d/%d]|", Queue.count, frame, surface->frameCount);
    } else {
        CopyText(counts, sizeof counts, "Error|");
    }
    char status[kStatusLineSize];
    FormatPathLine(status, sizeof status, counts, entry->path, "");
    SetWindowTitle(window, status);

    // With 3 frames, nextFrame is 4 after the last one and the entry goes; a failed load goes at
    // once.
    if (result != 0 && entry->nextFrame <= surface->frameCount) {
        return result;
    }
    RemoveHead();
    return result;
}

int FreeQueue() {
    while (Queue.head != nullptr) {
        QueueEntry* next = Queue.head->next;
        FreeQueueEntry(Queue.head);
        Queue.head = next;
    }
    // Nothing dangles behind a released queue.
    Queue.count = 0;
    return 1;
}
