// The allocator's thresholds held at the values a new process starts with. glibc raises
// its mmap threshold to the size of the largest mapped block freed so far, so from the
// second round on a benchmark's images would come from heap memory already touched, and
// each round would skip the page faults that every single run of the program pays.
// Setting the thresholds turns that adjustment off: every large block is mapped afresh.
#pragma once

#include <malloc.h>

inline constexpr int kFreshProcessThreshold = 128 * 1024;  // glibc's starting value

inline void HoldAllocatorThresholds() {
    mallopt(M_MMAP_THRESHOLD, kFreshProcessThreshold);
    mallopt(M_TRIM_THRESHOLD, kFreshProcessThreshold);
}
