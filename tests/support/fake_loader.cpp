/*
 * Serves loads from a table and counts the queue's entries, all through the global Fakes; nothing
 * here resets its counters.
 */
#include "tests/support/fake_loader.h"

#include <cstdlib>

#include "errors/error_box.h"
#include "files/load_graphic.h"
#include "queue/queue_memory.h"
#include "text/bounded_text.h"

FakeFiles Fakes;

int LoadGraphic(WindowHandle window, ZBsurface* surface, const char* path, int frame) {
    Fakes.framesAsked.push_back(frame);
    const auto listed = Fakes.files.find(path);
    const FakeFile file = listed != Fakes.files.end() ? listed->second : FakeFile{};
    if (file.fails) {
        ErrorBox(window, ErrGeneral, "fake failure");
        return 0;
    }
    if (ZBmake(window, surface, 2, 2, 24, 1) != 1) {
        return 0;
    }
    CopyText(surface->path, sizeof surface->path, path);
    surface->frameCount = file.frames;
    surface->frameIndex = frame;
    return 1;
}

void* AllocateQueueEntry(size_t bytes) {
    // The count moves on for refused requests too, so failAllocation = 2 refuses the third request
    // alone and the default -1 matches none. A refusal leaves liveEntries as it was.
    if (Fakes.allocations++ == Fakes.failAllocation) {
        return nullptr;
    }
    ++Fakes.liveEntries;
    return std::malloc(bytes);
}

void FreeQueueEntry(void* block) {
    Fakes.liveEntries -= block != nullptr ? 1 : 0;
    std::free(block);
}
