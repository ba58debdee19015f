// What a save that replaces a file keeps of it (owner, group, permission bits, hard
// links), and what a failure leaves: the previous file as it was and no temporary file,
// already when the failure is being reported, and also when the disk refuses to flush.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/allocation.h"
#include "port/file_system.h"
#include "tests/support/allocation_recorder.h"
#include "tests/support/child_process.h"
#include "tests/support/save_fixture.h"

namespace {

class SaveReplaceTest : public SaveFixture {};

struct IdentityCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t kept;  // the mode of the new file
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveKeepsIdentity : public SaveReplaceTest,
                          public ::testing::WithParamInterface<IdentityCase> {};

// Root replaces the file as a new one (so that a crash leaves the old or the new), which
// takes the old one's owner, group and permission bits; setuid and setgid, which would
// make a rewritten program run as its owner, are dropped, and so is the sticky bit.
TEST_P(SaveKeepsIdentity, OwnerGroupAndBitsWithoutSetuid) {
    const IdentityCase& c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::string path = dir.File("program");
    WriteBytes(path, Bytes(900, 'o'));
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const ino_t node = StatusOf(path).st_ino;
    const Bytes expected = SavedBytes();
    ASSERT_EQ(Save(path), 1);
    const struct stat info = StatusOf(path);
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_NE(info.st_ino, node) << "written in place, where a crash could leave half a file";
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, c.kept);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"program"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveKeepsIdentity,
    ::testing::Values(IdentityCase{"anotherUsersFile", kNobody, kNobody, 0640, 0640},
                      IdentityCase{"anotherUsersFileInRootsGroup", kNobody, 0, 0604, 0604},
                      IdentityCase{"setuidSetgidProgramOfRoot", 0, 0, 06755, 0755},
                      IdentityCase{"stickyFileOfAnotherUser", kNobody, kNobody, 01666, 0666}),
    [](const auto& info) { return std::string(info.param.name); });

// A new file would cut the saved name off from the file's other names, so a file with
// more than one is rewritten where it stands, as the plain writer would.
TEST_F(SaveReplaceTest, HardLinksAllShowTheNewBytes) {
    const std::string first = dir.File("a.bmp");
    const std::string second = dir.File("b.bmp");
    WriteBytes(first, Bytes(900, 'o'));
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    const ino_t node = StatusOf(first).st_ino;
    const Bytes expected = SavedBytes();
    ASSERT_EQ(Save(first), 1);
    EXPECT_EQ(ReadBytes(first), expected);
    EXPECT_EQ(ReadBytes(second), expected);
    EXPECT_EQ(StatusOf(first).st_ino, node);
    EXPECT_EQ(StatusOf(first).st_nlink, 2u);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

enum class Fault { SyncFails, RenameFails, DiskFillsPartWay, NoRowBuffer };

struct FailureCase {
    const char* name;
    Fault fault;
    bool replacing;  // a previous file of that name exists
    int bits;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFailure : public SaveReplaceTest, public ::testing::WithParamInterface<FailureCase> {
  protected:
    // What the folder held when the box was shown: all that a process that died in its
    // report (a worker whose box goes to a closed pipe) would leave.
    static std::vector<std::string>* seenWhileBoxWasOpen;
    static const std::string* watched;
    static void LookAtTheFolder() { *seenWhileBoxWasOpen = EntriesOf(*watched); }
};

std::vector<std::string>* SaveFailure::seenWhileBoxWasOpen = nullptr;
const std::string* SaveFailure::watched = nullptr;

// Brings on the fault in this (child) process; false when the system cannot.
bool BringOn(Fault fault, AllocationRecorder& heap) {
    switch (fault) {
        case Fault::SyncFails:
            return FailSystemCalls(SyncCalls(), EIO);
        case Fault::RenameFails:
            return FailSystemCalls(RenameCalls(), EIO);
        case Fault::DiskFillsPartWay: {
            IgnoreFileSizeSignal();
            const rlimit limit = {1000, 1000};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        case Fault::NoRowBuffer:
            heap.FailRequest(0);
            return true;
    }
    return false;
}

// Whatever fails, the box comes with the previous file as it was (or none, when there was
// none) and nothing beside it. A disk that cannot flush the new file fails the save before
// the file takes the target's name: flushed later, a crash could leave it empty.
TEST_P(SaveFailure, LeavesThePreviousFileAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
    ZBfree(TestWindow(), &Surface);
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 100, 100, c.bits, 1), 1);
    const std::string path = dir.File("keep.bmp");
    const Bytes previous(3000, 'p');
    if (c.replacing) {
        WriteBytes(path, previous);
    }
    const std::vector<std::string> before = dir.Entries();
    const std::string box = c.fault == Fault::NoRowBuffer
                                ? "Memory allocation Error Not Enough Memory"
                                : WriteBox(path);
    const ChildOutcome outcome = InChild([&]() -> std::string {
        std::vector<std::string> seen = {"(no box)"};
        seenWhileBoxWasOpen = &seen;
        watched = &dir.path();
        Recorder.whileBoxIsOpen = LookAtTheFolder;
        AllocationRecorder heap;
        if (!BringOn(c.fault, heap)) {
            return SkipVerdict("this system cannot bring on the fault");
        }
        const int result = Save(path);
        if (result != 0 || BoxTexts() != box) {
            return "result " + std::to_string(result) + ", boxes \"" + BoxTexts() + "\"";
        }
        if (seen != before) {
            return "while the box was open the folder held " + Listed(seen);
        }
        return "";
    });
    if (outcome.Skipped()) {
        GTEST_SKIP() << outcome.verdict;
    }
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
    EXPECT_EQ(dir.Entries(), before);
    if (c.replacing) {
        EXPECT_EQ(ReadBytes(path), previous);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFailure,
    ::testing::Values(FailureCase{"syncFails", Fault::SyncFails, true, 24},
                      FailureCase{"syncFailsForANewFile", Fault::SyncFails, false, 24},
                      FailureCase{"renameFails", Fault::RenameFails, true, 24},
                      FailureCase{"diskFillsPartWay", Fault::DiskFillsPartWay, true, 24},
                      FailureCase{"diskFillsPartWaySixteenBits", Fault::DiskFillsPartWay, true, 16},
                      FailureCase{"noRowBuffer", Fault::NoRowBuffer, true, 16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
