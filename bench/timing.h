// Timing for the in-process benchmarks: a monotonic clock, and the median of a sample.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

inline double NowSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

inline double Median(std::vector<double> sample) {
    std::sort(sample.begin(), sample.end());
    const size_t middle = sample.size() / 2;
    return sample.size() % 2 == 1 ? sample[middle] : (sample[middle - 1] + sample[middle]) / 2;
}
