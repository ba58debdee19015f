// Pages of the process's memory on Windows, through KERNEL32's virtual memory calls.
#include <windows.h>

#include "port/memory_pages.h"

size_t MemoryPageSize() {
    static const size_t pageSize = [] {
        SYSTEM_INFO info = {};
        GetSystemInfo(&info);
        return info.dwPageSize != 0 ? static_cast<size_t>(info.dwPageSize) : size_t{4096};
    }();
    return pageSize;
}

// MEM_RESET tells the system that the pages' bytes are no longer wanted: they are never
// written to the paging file and may be dropped instead, while staying committed, so the
// block remains the heap's to write and free as before. VirtualUnlock on pages that were
// never locked then takes them out of the working set at once (it reports
// ERROR_NOT_LOCKED, which is the expected answer here). Both act only on whole pages, and
// the range is whole pages wholly inside the caller's block: the heap's own headers, before
// and after the block, are never on them.
bool DiscardPages(void* start, size_t bytes) {
    if (bytes == 0) {
        return true;
    }
    if (VirtualAlloc(start, bytes, MEM_RESET, PAGE_READWRITE) == nullptr) {
        return false;
    }
    VirtualUnlock(start, bytes);
    return true;
}

// Windows has no call that backs private pages with memory without touching them
// (PrefetchVirtualMemory reads pages of mapped files in, VirtualLock is bounded by the
// working set's minimum), and touching them here would only move the page faults: the
// writes fault as usual.
bool PrefaultPages(void* /*start*/, size_t /*bytes*/) {
    return false;
}
