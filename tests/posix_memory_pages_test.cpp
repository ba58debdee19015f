// The pages of memory on Linux: what is given back leaves the resident set at once and
// reads as zeros, what is backed ahead becomes resident without a byte changing, and
// neither reaches a page outside the range. mincore(2) tells which pages are resident.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "port/memory_pages.h"

namespace {

constexpr size_t kPages = 16;

class MemoryPages : public ::testing::Test {
  protected:
    void SetUp() override {
        page = MemoryPageSize();
        void* mapped = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        memory = static_cast<uint8_t*>(mapped);
    }
    void TearDown() override { munmap(memory, kPages * page); }

    // One letter a page: 'r' resident, '-' not.
    std::string Residency() const {
        std::vector<unsigned char> resident(kPages);
        if (mincore(memory, kPages * page, resident.data()) != 0) {
            return "mincore failed";
        }
        std::string letters;
        for (unsigned char r : resident) {
            letters += (r & 1) != 0 ? 'r' : '-';
        }
        return letters;
    }

    size_t page = 0;
    uint8_t* memory = nullptr;
};

// Linux 5.14 brought MADV_POPULATE_WRITE; before it the call is refused.
bool KernelBacksAhead() {
    utsname name = {};
    int major = 0;
    int minor = 0;
    return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 5 || (major == 5 && minor >= 14));
}

TEST_F(MemoryPages, PagesGivenBackLeaveTheResidentSetAndReadAsZeros) {
    for (size_t i = 0; i < kPages * page; ++i) {
        memory[i] = static_cast<uint8_t>(i / page + 1);
    }
    ASSERT_EQ(Residency(), std::string(kPages, 'r'));

    ASSERT_TRUE(DiscardPages(memory + 4 * page, 8 * page));
    EXPECT_EQ(Residency(), "rrrr--------rrrr");
    for (size_t i = 0; i < kPages * page; ++i) {
        const size_t at = i / page;
        const uint8_t expected = at >= 4 && at < 12 ? 0 : static_cast<uint8_t>(at + 1);
        ASSERT_EQ(memory[i], expected) << "byte " << i;
    }
    // Still the process's memory: written again, it holds what was written.
    memory[5 * page] = 7;
    EXPECT_EQ(memory[5 * page], 7);
}

TEST_F(MemoryPages, PagesBackedAheadBecomeResidentWithTheirBytesUnchanged) {
    memory[3 * page] = 42;  // one page already written
    ASSERT_EQ(Residency(), "---r------------");

    const bool backed = PrefaultPages(memory + 2 * page, 6 * page);
    EXPECT_EQ(backed, KernelBacksAhead());
    EXPECT_EQ(Residency(), backed ? "--rrrrrr--------" : "---r------------");
    for (size_t i = 0; i < kPages * page; ++i) {
        ASSERT_EQ(memory[i], i == 3 * page ? 42 : 0) << "byte " << i;
    }
}

}  // namespace
