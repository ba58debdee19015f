// The loader and the writer with what only a POSIX system has: a FIFO, a link and a device
// in place of a file to read; a replaced file's permission bits, a full device, a file size
// limit and a read-only folder in the way of a save, where the previous file stays as it
// was. (tests/win32/windows_files_test.cpp holds Windows' own.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "port/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class PosixFiles : public CoreTest {
  protected:
    int Save(const std::string& path) { return SaveBmp(TestWindow(), path.c_str(), &Surface); }

    TempDir dir;
};

// Only a regular file holds an image. Anything else fails as a file that cannot be opened,
// at once: a FIFO with no writer must not hold the viewer until one comes (the alarm turns
// such a hang into a failure), and a folder or a device must not reach the read or the
// memory box.
TEST_F(PosixFiles, WhatIsNotARegularFileFailsAtOnceAsAFileThatCannotBeOpened) {
    const std::string fifo = dir.File("pipe.qgf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoLink = dir.File("link.qgf");
    ASSERT_EQ(symlink(fifo.c_str(), fifoLink.c_str()), 0);
    alarm(20);
    for (const std::string& path : {dir.path(), fifo, fifoLink, std::string("/dev/zero")}) {
        Recorder.boxes.clear();
        EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, path.c_str(), 1), 0) << path;
        EXPECT_EQ(BoxTexts(), "File Not Found : at open read file [" + path + "]");
        EXPECT_EQ(Surface.bitsPerPixel, 0);
    }
    alarm(0);
}

TEST_F(PosixFiles, ReplacesAnExistingFileKeepingItsPermissions) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 2, 2, 24, 1), 1);
    const std::string path = dir.File("old.bmp");
    WriteBytes(path, Bytes(5000, 'o'));
    chmod(path.c_str(), 0640);
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(ReadBytes(path).size(), 54u + 16);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(PosixFiles, WriteToAFullDeviceShowsTheWriteBox) {
    ASSERT_EQ(ZBmake(TestWindow(), &Surface, 64, 64, 24, 1), 1);
    EXPECT_EQ(Save("/dev/full"), 0);
    EXPECT_EQ(BoxTexts(), "File Write Error : at write file [/dev/full]");
    EXPECT_EQ(Surface.header.biHeight, -64);
}

// A directory the process may not write in, with a file it may not write either. Permissions
// do not stop root, so as root the save runs in a child that has given up root.
TEST_F(PosixFiles, ReadOnlyDirectoryShowsTheOpenBoxAndKeepsThePreviousFile) {
    const std::string folder = dir.File("readonly");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/keep.bmp";
    const Bytes previous(700, 'p');
    WriteBytes(path, previous);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);  // a writable file would be saved in place
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const ChildOutcome outcome = InChild([&]() -> std::string {
        if (!BecomeUnprivileged()) {
            return SkipVerdict("cannot become an ordinary user");
        }
        // Only a directory that really refuses a new file tells anything.
        const std::string probe = folder + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            return SkipVerdict("no way to make a directory read-only for this process here");
        }
        ZBmake(TestWindow(), &Surface, 10, 10, 24, 1);
        const int result = Save(path);
        const std::string expected = "File Not Found : at open write file [" + path + "]";
        return result == 0 && BoxTexts() == expected ? "" : "boxes \"" + BoxTexts() + "\"";
    });
    chmod(folder.c_str(), 0755);
    if (outcome.Skipped()) {
        GTEST_SKIP() << outcome.verdict;
    }
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
    EXPECT_EQ(ReadBytes(path), previous);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"keep.bmp"});
}

struct LimitCase {
    const char* name;
    int bits;
    bool ignoreSignal;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFileSizeLimit : public PosixFiles, public ::testing::WithParamInterface<LimitCase> {};

// A disk that fills part way, made with a file size limit in a child process. A program
// that ignores SIGXFSZ, as every program here does at start, sees the write fail with its
// box, and the previous file stays as it was, with nothing beside it; one that does not
// is ended by the system at the write that crosses the limit.
TEST_P(SaveFileSizeLimit, ReachedPartWay) {
    const LimitCase& c = GetParam();
    const std::string path = dir.File("keep.bmp");
    const Bytes previous(3000, 'p');
    WriteBytes(path, previous);
    const ChildOutcome outcome = InChild([&]() -> std::string {
        if (c.ignoreSignal) {
            IgnoreFileSizeSignal();
        } else {
            signal(SIGXFSZ, SIG_DFL);
        }
        const rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ZBmake(TestWindow(), &Surface, 100, 100, c.bits, 1);
        const int result = Save(path);
        const std::string expected = "File Write Error : at write file [" + path + "]";
        return result == 0 && BoxTexts() == expected ? "" : "boxes \"" + BoxTexts() + "\"";
    });
    if (c.ignoreSignal) {
        EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bmp"});
    } else {
        EXPECT_EQ(outcome.signal, SIGXFSZ) << outcome.Describe();
    }
    EXPECT_EQ(ReadBytes(path), previous);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFileSizeLimit,
                         ::testing::Values(LimitCase{"bits24", 24, true},
                                           LimitCase{"bits16", 16, true},
                                           LimitCase{"signalNotIgnored", 24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
