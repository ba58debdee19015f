// Every heap block of the loader and the writer, the decoder's included, comes from here,
// so that tests can make any one of them fail and can see the sizes asked for; and so do
// the loader's calls on the pages of its blocks (port/memory_pages.h), so that tests
// can see which pages were given back or backed ahead, and can refuse either. In the
// programs no hooks are set, and a block is plain malloc and free behind one compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "port/memory_pages.h"

enum class AllocationSite {
    FileImage,   // the whole file read into memory
    Decoder,     // libpng's and zlib's own blocks
    RowTable,    // the decoder's table of row pointers
    RowBuffers,  // the decoded rows, when they do not fit the surface's stride, in one block
    WriterRow,   // the writer's converted row of a 16-bit surface
};

// Test seam: while set, every block is asked of `allocate` (which may refuse with none)
// and handed back to `release`, and the pages are given to `discardPages` and
// `prefaultPages` (which may refuse, as the platform's calls may) instead of the platform.
struct AllocationHooks {
    void* (*allocate)(AllocationSite site, size_t bytes);
    void (*release)(void* block);
    bool (*discardPages)(void* start, size_t bytes);
    bool (*prefaultPages)(void* start, size_t bytes);
};
extern const AllocationHooks* allocationHooks;

inline void* FileAllocate(AllocationSite site, size_t bytes) {
    if (allocationHooks != nullptr) {
        return allocationHooks->allocate(site, bytes);
    }
    return std::malloc(bytes);
}

inline void FileRelease(void* block) {
    if (allocationHooks != nullptr) {
        allocationHooks->release(block);
        return;
    }
    std::free(block);
}

// The whole pages that lie inside [begin, end): none (bytes 0) when no page boundary has a
// whole page after it before `end`. The pages that hold the block's first and last bytes
// also hold bytes of the allocator or of other blocks, and are never among them.
struct PageRange {
    uint8_t* start;
    size_t bytes;
};

inline PageRange WholePagesInside(uint8_t* begin, uint8_t* end) {
    const uintptr_t mask = MemoryPageSize() - 1;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + mask) & ~mask;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~mask;
    if (last <= first) {
        return {begin, 0};
    }
    return {begin + (first - reinterpret_cast<uintptr_t>(begin)), last - first};
}

// The whole pages inside [begin, end), which the loader never reads again, back to the
// system; returns those pages. A refusal keeps them, which costs memory and nothing else.
inline PageRange FileDiscardPages(uint8_t* begin, uint8_t* end) {
    const PageRange pages = WholePagesInside(begin, end);
    if (pages.bytes == 0) {
        return pages;
    }
    if (allocationHooks != nullptr) {
        allocationHooks->discardPages(pages.start, pages.bytes);
    } else {
        DiscardPages(pages.start, pages.bytes);
    }
    return pages;
}

// The whole pages inside [begin, end), which are about to be written, backed with memory
// now. A refusal leaves their first writes to fault as usual.
inline void FilePrefaultPages(uint8_t* begin, uint8_t* end) {
    const PageRange pages = WholePagesInside(begin, end);
    if (pages.bytes == 0) {
        return;
    }
    if (allocationHooks != nullptr) {
        allocationHooks->prefaultPages(pages.start, pages.bytes);
        return;
    }
    PrefaultPages(pages.start, pages.bytes);
}
