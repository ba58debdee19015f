// Pages of the process's memory on Linux, through madvise(2).
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "port/memory_pages.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries do not name it
#endif

namespace {

// Set once the kernel has said that it does not know MADV_POPULATE_WRITE, so that a load
// does not ask again for every band of rows.
std::atomic<bool> populateRefused{false};

}  // namespace

size_t MemoryPageSize() {
    static const size_t pageSize = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<size_t>(size) : size_t{4096};
    }();
    return pageSize;
}

// MADV_DONTNEED on private anonymous memory drops the pages at once: the resident set
// shrinks by them, and a later touch gets a fresh page of zeros. That is safe inside a block
// from malloc because the range is whole pages wholly inside the block: while a block is
// held, every byte of it is the caller's, and the allocator keeps its bookkeeping outside
// it (the chunk header before the block, the next chunk's after it), on pages that are
// not whole pages of the block and so are never given back here. Whatever the allocator
// writes into the block once it is freed, it writes before it reads.
bool DiscardPages(void* start, size_t bytes) {
    return bytes == 0 || madvise(start, bytes, MADV_DONTNEED) == 0;
}

// MADV_POPULATE_WRITE faults the pages in as writable in one call, without writing them:
// one system call for a band of rows instead of one page fault for every page of it.
bool PrefaultPages(void* start, size_t bytes) {
    if (bytes == 0) {
        return true;
    }
    if (populateRefused.load(std::memory_order_relaxed)) {
        return false;
    }
    if (madvise(start, bytes, MADV_POPULATE_WRITE) == 0) {
        return true;
    }
    // An unknown advice is EINVAL; any other failure (no memory just now, EINTR) leaves the
    // next band free to try.
    if (errno == EINVAL) {
        populateRefused.store(true, std::memory_order_relaxed);
    }
    return false;
}
