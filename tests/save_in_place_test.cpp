// The saves that rewrite a file where it stands: a file of several names, a folder that
// takes no new file (chattr +i) or lets none go (chattr +a), a file mounted on its own. Each
// keeps no setuid or setgid bit, leaves nothing beside the file, and on a disk too full for
// the new picture leaves the old file whole.
//
// Each case runs as root in a child with a mount namespace of its own, on a small file
// system of the test's own (tmpfs, which takes chattr's attributes), so that nothing it
// mounts outlives it; elsewhere it is skipped, saying why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/save_fixture.h"

namespace {

enum class Place {
    HardLinked,        // the target has a second name beside it
    ImmutableFolder,   // chattr +i on the folder: no new name in it
    AppendOnlyFolder,  // chattr +a on the folder: new names, but none removed or replaced
    BindMounted,       // another file mounted over the target: no rename over it
};

// Sets or clears chattr's flags on a file or folder; false where the file system has none.
bool SetAttribute(const std::string& path, int flag, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// In the child: a mount namespace of its own and a tmpfs of `bytes` at `where`. The verdict
// of a system that cannot, or empty.
std::string OwnFileSystem(const std::string& where, size_t bytes) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return SkipVerdict(std::string("no mount namespace of the test's own: ") +
                           std::strerror(errno));
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (mkdir(where.c_str(), 0755) != 0 ||
        mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return SkipVerdict(std::string("no tmpfs of the test's own: ") + std::strerror(errno));
    }
    return "";
}

// Fills the file system at `folder` up, all but `left` bytes, with a file named `name`.
void Fill(const std::string& folder, const char* name, size_t left) {
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::vector<char> block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Gives back what is to be left: whole blocks from the end.
    const off_t size = lseek(fd, 0, SEEK_END);
    if (ftruncate(fd, size > static_cast<off_t>(left) ? size - static_cast<off_t>(left) : 0) != 0) {
    }
    close(fd);
}

struct PlaceCase {
    const char* name;
    Place place;
    bool full;  // the disk has no room for the new picture
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveInPlace : public SaveFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SaveInPlace, KeepsNoPrivilegeLeavesNothingAndLosesNoPicture) {
    const PlaceCase& c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can mount a file system of the test's own and set chattr's "
                        "attributes on it";
    }
    // A picture larger than the old file, so that the new one needs more room than it.
    ZBfree(TestWindow(), &Surface);
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 120, 100, 24, 1), 1);
    for (uint32_t i = 0; i < Surface.header.biSizeImage; ++i) {
        Surface.pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    const Bytes expected = SavedBytes();
    const Bytes previous(24 * 1024, 'p');
    const std::string disk = dir.File("disk");
    const ChildOutcome outcome = InChild([&]() -> std::string {
        const std::string cannot = OwnFileSystem(disk, 512 * 1024);
        if (!cannot.empty()) {
            return cannot;
        }
        // The folder of the save: on the small disk, or for a file mounted on its own beside
        // it, with that file on the disk.
        const std::string folder =
            c.place == Place::BindMounted ? dir.File("beside") : disk + "/pictures";
        const std::string target = folder + "/p.BMP";
        mkdir(folder.c_str(), 0755);
        WriteBytes(target, previous);
        chmod(target.c_str(), 06755);
        if (c.place == Place::HardLinked && link(target.c_str(), (folder + "/o").c_str()) != 0) {
            return "no second name";
        }
        if (c.place == Place::BindMounted) {
            const std::string mounted = disk + "/mounted.BMP";
            WriteBytes(mounted, previous);
            chmod(mounted.c_str(), 06755);
            if (mount(mounted.c_str(), target.c_str(), "none", MS_BIND, nullptr) != 0) {
                return SkipVerdict(std::string("no bind mount: ") + std::strerror(errno));
            }
        }
        if (c.full) {
            Fill(disk, "filler", 8 * 1024);
        }
        const int flag = c.place == Place::ImmutableFolder    ? FS_IMMUTABLE_FL
                         : c.place == Place::AppendOnlyFolder ? FS_APPEND_FL
                                                              : 0;
        if (flag != 0 && !SetAttribute(folder, flag, true)) {
            return SkipVerdict("the file system takes no chattr attribute");
        }
        const std::vector<std::string> before = EntriesOf(folder);
        const int result = Save(target);
        std::string verdict;
        const struct stat after = StatusOf(target);
        if (c.full) {
            if (result != 0 || BoxTexts() != WriteBox(target)) {
                verdict = "a save onto a full disk gave " + std::to_string(result) + " and \"" +
                          BoxTexts() + "\"";
            } else if (ReadBytes(target) != previous) {
                verdict = "the old file is not whole: " + std::to_string(ReadBytes(target).size()) +
                          " bytes";
            }
        } else if (result != 1 || !BoxTexts().empty()) {
            verdict = "the save gave " + std::to_string(result) + " and \"" + BoxTexts() + "\"";
        } else if (ReadBytes(target) != expected) {
            verdict = "the file does not hold the new picture";
        } else if ((after.st_mode & (S_ISUID | S_ISGID)) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(after.st_mode & 07777));
            verdict = std::string("setuid or setgid kept: mode ") + mode;
        } else if (c.place == Place::HardLinked && ReadBytes(folder + "/o") != expected) {
            verdict = "the second name does not show the new picture";
        }
        if (verdict.empty() && EntriesOf(folder) != before) {
            verdict = "the folder held " + Listed(EntriesOf(folder)) + " after the save, " +
                      Listed(before) + " before";
        }
        if (flag != 0) {
            SetAttribute(folder, flag, false);
        }
        return verdict;
    });
    if (outcome.Skipped()) {
        GTEST_SKIP() << outcome.verdict;
    }
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveInPlace,
    ::testing::Values(PlaceCase{"hardLinked", Place::HardLinked, false},
                      PlaceCase{"immutableFolder", Place::ImmutableFolder, false},
                      PlaceCase{"appendOnlyFolder", Place::AppendOnlyFolder, false},
                      PlaceCase{"bindMounted", Place::BindMounted, false},
                      PlaceCase{"hardLinkedOnAFullDisk", Place::HardLinked, true},
                      PlaceCase{"immutableFolderOnAFullDisk", Place::ImmutableFolder, true},
                      PlaceCase{"appendOnlyFolderOnAFullDisk", Place::AppendOnlyFolder, true},
                      PlaceCase{"bindMountedOnAFullDisk", Place::BindMounted, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
