#include "tests/support/allocation_recorder.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

struct State {
    std::vector<AllocationRequest> requests;
    size_t failAt = std::numeric_limits<size_t>::max();
    std::set<void*> live;
    bool refusePages = false;
    std::vector<PageCall> discarded;
    std::vector<PageCall> prefaulted;
};

State* state = nullptr;

void* RecordingAllocate(AllocationSite site, size_t bytes) {
    const size_t index = state->requests.size();
    state->requests.push_back({site, bytes, nullptr});
    if (index == state->failAt) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        state->live.insert(block);
    }
    state->requests.back().block = static_cast<const uint8_t*>(block);
    return block;
}

// The decoder also hands back its own structure, which it took from the heap before
// the hooks could see it: a block that was not counted is freed all the same.
void RecordingRelease(void* block) {
    state->live.erase(block);
    std::free(block);
}

// Given back, the pages would read as zeros on Linux; overwritten with a pattern, any byte
// of them that the decoder read again would break its chunk's CRC, whatever the stream.
bool RecordingDiscard(void* start, size_t bytes) {
    if (state->refusePages) {
        return false;
    }
    state->discarded.push_back({static_cast<const uint8_t*>(start), bytes});
    std::memset(start, 0xA5, bytes);
    return true;
}

bool RecordingPrefault(void* start, size_t bytes) {
    if (state->refusePages) {
        return false;
    }
    state->prefaulted.push_back({static_cast<const uint8_t*>(start), bytes});
    return PrefaultPages(start, bytes);
}

constexpr AllocationHooks kRecordingHooks = {RecordingAllocate, RecordingRelease, RecordingDiscard,
                                             RecordingPrefault};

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
    state->refusePages = false;
    state->discarded.clear();
    state->prefaulted.clear();
}

void AllocationRecorder::RefusePageCalls() {
    state->refusePages = true;
}

const std::vector<PageCall>& AllocationRecorder::discarded() const {
    return state->discarded;
}

const std::vector<PageCall>& AllocationRecorder::prefaulted() const {
    return state->prefaulted;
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
