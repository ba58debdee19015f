#include "tests/support/allocation_recorder.h"

#include <cstdlib>
#include <set>

namespace {

struct State {
    std::vector<AllocationRequest> requests;
    size_t failAt = std::numeric_limits<size_t>::max();
    std::set<void*> live;
};

State* state = nullptr;

void* RecordingAllocate(AllocationSite site, size_t bytes) {
    const size_t index = state->requests.size();
    state->requests.push_back({site, bytes});
    if (index == state->failAt) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        state->live.insert(block);
    }
    return block;
}

// The decoder also hands back its own structure, which it took from the heap before
// the hooks could see it: a block that was not counted is freed all the same.
void RecordingRelease(void* block) {
    state->live.erase(block);
    std::free(block);
}

constexpr AllocationHooks kRecordingHooks = {RecordingAllocate, RecordingRelease};

}  // namespace

AllocationRecorder::AllocationRecorder() {
    state = new State;
    allocationHooks = &kRecordingHooks;
}

AllocationRecorder::~AllocationRecorder() {
    allocationHooks = nullptr;
    // Whatever a faulty path kept was taken with malloc, and goes back with free.
    for (void* block : state->live) {
        std::free(block);
    }
    delete state;
    state = nullptr;
}

void AllocationRecorder::FailRequest(size_t index) {
    state->failAt = index;
}

void AllocationRecorder::Clear() {
    state->requests.clear();
    state->failAt = std::numeric_limits<size_t>::max();
}

const std::vector<AllocationRequest>& AllocationRecorder::requests() const {
    return state->requests;
}

size_t AllocationRecorder::Largest() const {
    size_t largest = 0;
    for (const AllocationRequest& request : state->requests) {
        largest = request.bytes > largest ? request.bytes : largest;
    }
    return largest;
}

size_t AllocationRecorder::LiveBlocks() const {
    return state->live.size();
}

const char* SiteName(AllocationSite site) {
    switch (site) {
        case AllocationSite::FileImage:
            return "file image";
        case AllocationSite::Decoder:
            return "decoder";
        case AllocationSite::RowTable:
            return "row table";
        case AllocationSite::RowBuffers:
            return "row buffers";
        case AllocationSite::WriterRow:
            return "writer row";
    }
    return "?";
}
