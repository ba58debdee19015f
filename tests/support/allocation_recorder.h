// Takes the place of the heap for the loader, the decoder and the writer while it lives:
// it records every block asked for, can refuse any one of them, and knows which blocks
// are still held, so a test sees that each path releases everything it took.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "files/allocation.h"

struct AllocationRequest {
    AllocationSite site;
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
    // Forgets the requests and the failure asked for; the blocks held stay counted.
    void Clear();

    const std::vector<AllocationRequest>& requests() const;
    // The largest block asked for, refused or not; 0 when none was.
    size_t Largest() const;
    // Blocks handed out and not yet released.
    size_t LiveBlocks() const;
};

const char* SiteName(AllocationSite site);
