// Takes the place of the heap for the loader, the decoder and the writer while it lives:
// it records every block asked for, can refuse any one of them, and knows which blocks
// are still held, so a test sees that each path releases everything it took. It also takes
// the place of the platform's page calls: it records the pages given back and those backed
// ahead, and can refuse both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "files/allocation.h"

struct AllocationRequest {
    AllocationSite site;
    size_t bytes;
    const uint8_t* block;  // none when refused
};

// The pages handed to one page call.
struct PageCall {
    const uint8_t* start;
    size_t bytes;
};

class AllocationRecorder {
  public:
    AllocationRecorder();
    ~AllocationRecorder();
    AllocationRecorder(const AllocationRecorder&) = delete;
    AllocationRecorder& operator=(const AllocationRecorder&) = delete;

    // Request number `index`, counted from 0 since the last Clear, is refused.
    void FailRequest(size_t index);
    // Forgets the requests, the page calls and the failures asked for; the blocks held stay
    // counted.
    void Clear();
    // Every later page call is refused, and changes nothing, as a system without the call
    // does.
    void RefusePageCalls();

    // The pages given back, in the order they were. Their bytes are overwritten with a
    // pattern instead, so that a decoder that reads them again reads no picture.
    const std::vector<PageCall>& discarded() const;
    // The pages backed ahead of their writes (handed on to the platform).
    const std::vector<PageCall>& prefaulted() const;

    const std::vector<AllocationRequest>& requests() const;
    // The largest block asked for, refused or not; 0 when none was.
    size_t Largest() const;
    // Blocks handed out and not yet released.
    size_t LiveBlocks() const;
};

const char* SiteName(AllocationSite site);
