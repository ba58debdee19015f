// Where a save may write: only where the user's own plain open for writing would go, never
// through a link that someone else planted in a shared folder, never onto a device that a
// link leads to, never into a pipe; and refused with the open box everywhere else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/save_fixture.h"

namespace {

class SaveTargetTest : public SaveFixture {};

const Bytes kSecret(300, 's');

struct LinkCase {
    const char* name;
    uid_t folderOwner;  // of the folder that holds the link
    mode_t folderMode;
    uid_t linkOwner;
    bool behindALinkOfTheCaller;  // the path saved to is a link of root's to the link
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveThroughALink : public SaveTargetTest, public ::testing::WithParamInterface<LinkCase> {};

// Root saves to pub/x.BMP, a link to a file only root may read. In a shared sticky folder
// the link is followed only if root or the folder's owner made it, as the kernel's own
// protection for such folders has it (whether or not the system turned that on).
TEST_P(SaveThroughALink, IsFollowedOnlyWhereTheKernelsRuleWould) {
    const LinkCase& c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can plant a link of another user";
    }
    const std::string pub = dir.File("pub");
    const std::string vault = dir.File("vault");
    const std::string secret = vault + "/secret";
    const std::string link = pub + "/x.BMP";
    ASSERT_EQ(mkdir(pub.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(vault.c_str(), 0700), 0);
    ASSERT_EQ(chown(pub.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(pub.c_str(), c.folderMode), 0);
    WriteBytes(secret, kSecret);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    std::string path = link;
    if (c.behindALinkOfTheCaller) {
        path = dir.File("mine.bmp");
        ASSERT_EQ(symlink(link.c_str(), path.c_str()), 0);
    }
    const Bytes expected = SavedBytes();

    if (c.followed) {
        EXPECT_EQ(Save(path), 1);
        EXPECT_EQ(BoxTexts(), "");
        EXPECT_EQ(ReadBytes(secret), expected);
        EXPECT_EQ(StatusOf(secret).st_mode & 07777, 0600u);
    } else {
        EXPECT_EQ(Save(path), 0);
        EXPECT_EQ(BoxTexts(), OpenBox(path));
        EXPECT_EQ(ReadBytes(secret), kSecret);
    }
    EXPECT_TRUE(S_ISLNK(StatusOf(link).st_mode));
    EXPECT_EQ(EntriesOf(pub), std::vector<std::string>{"x.BMP"});
    EXPECT_EQ(EntriesOf(vault), std::vector<std::string>{"secret"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughALink,
    ::testing::Values(
        LinkCase{"plantedByAnotherUserInASharedFolder", 0, 01777, kNobody, false, false},
        LinkCase{"plantedAndReachedThroughALinkOfTheCaller", 0, 01777, kNobody, true, false},
        LinkCase{"madeByTheCallerInASharedFolder", 0, 01777, 0, false, true},
        LinkCase{"madeByTheSharedFoldersOwner", kNobody, 01777, kNobody, false, true},
        LinkCase{"madeByAnotherUserInAFolderWithoutTheStickyBit", 0, 0777, kNobody, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoFileCase {
    const char* name;
    // Makes what the save is aimed at in the test's folder and returns the path to save to.
    std::string (*make)(const TempDir&);
    bool readerWaits;  // someone holds the pipe open for reading
};

void PrintTo(const NoFileCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveToNoRegularFile : public SaveTargetTest,
                            public ::testing::WithParamInterface<NoFileCase> {};

std::string MakePipe(const TempDir& d) {
    const std::string pipe = d.File("pipe.bmp");
    return mkfifo(pipe.c_str(), 0666) == 0 ? pipe : "";
}

std::string LinkTo(const TempDir& d, const std::string& target) {
    const std::string link = d.File("link.bmp");
    return symlink(target.c_str(), link.c_str()) == 0 ? link : "";
}

// A pipe would block the viewer for good without a reader and hand the picture to whoever
// reads it otherwise; a device reached through a link is not what the user named. Each is
// refused at once with the open box, and nothing is written or left beside it. The save
// runs in a child with an alarm, so that a save that waits fails instead of hanging.
TEST_P(SaveToNoRegularFile, IsRefusedAtOnceWithTheOpenBox) {
    const NoFileCase& c = GetParam();
    const std::string path = c.make(dir);
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> before = dir.Entries();
    const ChildOutcome outcome = InChild(
        [&]() -> std::string {
            const int reader = c.readerWaits ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            if (c.readerWaits && reader < 0) {
                return "no reader";
            }
            const int result = Save(path);
            char byte = 0;
            const bool piped = reader >= 0 && read(reader, &byte, 1) > 0;
            if (result != 0 || BoxTexts() != OpenBox(path)) {
                return "result " + std::to_string(result) + ", boxes \"" + BoxTexts() + "\"";
            }
            return piped ? "bytes went into the pipe" : "";
        },
        5);
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
    EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveToNoRegularFile,
    ::testing::Values(NoFileCase{"pipeWithoutAReader", MakePipe, false},
                      NoFileCase{"pipeWithAReader", MakePipe, true},
                      NoFileCase{"linkToAPipe",
                                 [](const TempDir& d) { return LinkTo(d, MakePipe(d)); }, false},
                      NoFileCase{"linkToACharacterDevice",
                                 [](const TempDir& d) { return LinkTo(d, "/dev/full"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A path that names a device node itself is written, as a plain open would write it.
TEST_F(SaveTargetTest, ADeviceNamedItselfIsWritten) {
    EXPECT_EQ(Save("/dev/null"), 1);
    EXPECT_EQ(BoxTexts(), "");
}

// A loop device over a file of the test's own: a disk that a wrong save could not harm.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& backing) {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int file = open(backing.c_str(), O_RDWR | O_CLOEXEC);
        for (int attempt = 0; control >= 0 && file >= 0 && fd_ < 0 && attempt < 5; ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                break;
            }
            path_ = "/dev/loop" + std::to_string(number);
            const int device = open(path_.c_str(), O_RDWR | O_CLOEXEC);
            if (device < 0) {
                break;
            }
            if (ioctl(device, LOOP_SET_FD, file) == 0) {
                fd_ = device;
            } else {
                close(device);  // taken by someone else meanwhile: ask again
            }
        }
        if (file >= 0) {
            close(file);
        }
        if (control >= 0) {
            close(control);
        }
    }
    ~LoopDevice() {
        if (fd_ >= 0) {
            ioctl(fd_, LOOP_CLR_FD, 0);
            close(fd_);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool ready() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

// A link that turns a save onto a disk is refused before the disk is opened.
TEST_F(SaveTargetTest, ALinkToABlockDeviceIsRefused) {
    const std::string backing = dir.File("disk.img");
    const Bytes disk(64 * 1024, 'd');
    WriteBytes(backing, disk);
    const LoopDevice device(backing);
    if (!device.ready()) {
        GTEST_SKIP() << "no loop device can be set up here";
    }
    ASSERT_TRUE(S_ISBLK(StatusOf(device.path()).st_mode));
    const std::string link = dir.File("disk.bmp");
    ASSERT_EQ(symlink(device.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(Save(link), 0);
    EXPECT_EQ(BoxTexts(), OpenBox(link));
    EXPECT_EQ(ReadBytes(backing), disk);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"disk.bmp", "disk.img"}));
}

struct PermissionCase {
    const char* name;
    mode_t folderMode;
    bool folderOfTheSaver;  // otherwise root's
    mode_t fileMode;
    bool fileOfTheSaver;
    bool saved;
    bool inPlace;  // the same file afterwards, not a new one under its name
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveByAnOrdinaryUser : public SaveTargetTest,
                             public ::testing::WithParamInterface<PermissionCase> {};

// As an ordinary user (root's tests become nobody in a child), a save goes exactly where
// a plain open for writing would: a file the user may not write stays as it is even when
// the folder would let it be replaced, and a file the user may write is saved even when
// the folder takes no new file or refuses the rename; then it is rewritten in place.
TEST_P(SaveByAnOrdinaryUser, GoesWhereAPlainOpenForWritingWould) {
    const PermissionCase& c = GetParam();
    const bool root = geteuid() == 0;
    if (!root && (!c.folderOfTheSaver || !c.fileOfTheSaver)) {
        GTEST_SKIP() << "only root can make files of another user";
    }
    const std::string folder = dir.File("folder");
    const std::string path = folder + "/f.bmp";
    const Bytes previous(700, 'p');
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteBytes(path, previous);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    if (root) {
        ASSERT_EQ(chown(path.c_str(), c.fileOfTheSaver ? kNobody : 0, 0), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOfTheSaver ? kNobody : 0, 0), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const ino_t node = StatusOf(path).st_ino;
    const Bytes expected = SavedBytes();

    const ChildOutcome outcome = InChild([&]() -> std::string {
        if (!BecomeUnprivileged()) {
            return SkipVerdict("cannot become an ordinary user");
        }
        const int result = Save(path);
        const std::string shown = BoxTexts();
        if (c.saved && (result != 1 || !shown.empty())) {
            return "not saved: result " + std::to_string(result) + ", boxes \"" + shown + "\"";
        }
        if (!c.saved && (result != 0 || shown != OpenBox(path))) {
            return "not refused: result " + std::to_string(result) + ", boxes \"" + shown + "\"";
        }
        return "";
    });
    chmod(folder.c_str(), 0755);
    if (outcome.Skipped()) {
        GTEST_SKIP() << outcome.verdict;
    }
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
    EXPECT_EQ(ReadBytes(path), c.saved ? expected : previous);
    if (c.saved) {
        EXPECT_EQ(StatusOf(path).st_ino == node, c.inPlace);
    }
    EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"f.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveByAnOrdinaryUser,
    ::testing::Values(
        PermissionCase{"ownFileInOwnFolder", 0755, true, 0644, true, true, false},
        PermissionCase{"ownReadOnlyFile", 0755, true, 0444, true, false, false},
        PermissionCase{"anotherUsersFileInOwnFolder", 0755, true, 0644, false, false, false},
        PermissionCase{"ownFileInAReadOnlyFolder", 0555, true, 0644, true, true, true},
        PermissionCase{"anotherUsersWritableFileInASharedFolder", 01777, false, 0666, false, true,
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
