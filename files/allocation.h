// Every heap block of the loader and the writer, the decoder's included, comes from here,
// so that tests can make any one of them fail and can see the sizes asked for. In the
// programs no hooks are set, and a block is plain malloc and free behind one compare.
#pragma once

#include <cstddef>
#include <cstdlib>

enum class AllocationSite {
    FileImage,   // the whole file read into memory
    Decoder,     // libpng's and zlib's own blocks
    RowTable,    // the decoder's table of row pointers
    RowBuffers,  // the decoded rows, when they do not fit the surface's stride, in one block
    WriterRow,   // the writer's converted row of a 16-bit surface
};

// Test seam: while set, every block is asked of `allocate` (which may refuse with none)
// and handed back to `release`.
struct AllocationHooks {
    void* (*allocate)(AllocationSite site, size_t bytes);
    void (*release)(void* block);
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
