// The loader and the queue's heap of the seam tests, linked in place of the real ones: a
// loader that reports as many frames as a test says, and entries that can run out of
// memory on demand.
#pragma once

#include <map>
#include <string>
#include <vector>

struct FakeFile {
    int frames = 1;
    bool fails = false;  // shows a box and loads nothing
};

struct FakeFiles {
    std::map<std::string, FakeFile> files;  // a path not listed loads with one frame
    std::vector<int> framesAsked;           // the frame each load was asked for
    int failAllocation = -1;                // the allocation of this number (from 0) fails
    int allocations = 0;
    int liveEntries = 0;
};

extern FakeFiles Fakes;
