// qgf's commands inside the test's own process, on the recording platform, so that a test
// can look at the disk at the very moment a failure is reported: a process can die while it
// reports (its messages going to a pipe that nobody reads any more), and must not leave an
// unfinished file behind then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "port/file_system.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/qgf/decode_commands.h"
#include "tools/qgf/header_swap.h"

namespace {

// A file size limit that this process meets part way through a write, which then fails.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        IgnoreFileSizeSignal();
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit = {bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_ = {};
};

// Standard output on another file while it lives.
class StandardOutputOn {
  public:
    explicit StandardOutputOn(const char* path) : saved_(dup(STDOUT_FILENO)) {
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StandardOutputOn() {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    StandardOutputOn(const StandardOutputOn&) = delete;
    StandardOutputOn& operator=(const StandardOutputOn&) = delete;

  private:
    int saved_;
};

// What the watched folder held whenever a box was open.
const TempDir* watchedFolder = nullptr;
std::vector<std::vector<std::string>> atBoxes;

void LookAtTheFolder() {
    atBoxes.push_back(watchedFolder->Entries());
}

class QgfCommandTest : public CoreTest {
  protected:
    void TearDown() override {
        watchedFolder = nullptr;
        atBoxes.clear();
        CoreTest::TearDown();
    }
    static void LookAtEachBox(const TempDir& folder) {
        watchedFolder = &folder;
        atBoxes.clear();
        Recorder.whileBoxIsOpen = LookAtTheFolder;
    }

    TempDir dir;
};

TEST_F(QgfCommandTest, AFailedWriteRemovesTheUnfinishedFileBeforeItsBox) {
    const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 64);  // far beyond the limit
    const struct {
        const char* name;
        bool (*convert)(const Job&);
        Bytes input;
        const char* output;
    } cases[] = {
        {"png", RestorePng, EncodeQgf(image), "photo.png"},
        {"make", MakeQgf, EncodePng(image), "photo.QGF"},
    };
    for (const auto& c : cases) {
        ResetRecorder();
        WriteBytes(dir.File("photo.in"), c.input);
        LookAtEachBox(dir);
        const Job job = {dir.File("photo.in"), dir.File(c.output), ""};
        bool converted = true;
        {
            const FileSizeLimit limit(4096);
            converted = c.convert(job);
        }
        EXPECT_FALSE(converted) << c.name;
        EXPECT_EQ(BoxTexts(), "File Write Error : at write file [" + job.output + "]") << c.name;
        EXPECT_EQ(atBoxes, std::vector<std::vector<std::string>>{{"photo.in"}}) << c.name;
    }
}

TEST_F(QgfCommandTest, ABitmapThatStandardOutputRefusesIsGoneBeforeItsBox) {
    TempDir temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    WriteBytes(dir.File("photo.QGF"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 9, 7)));
    LookAtEachBox(temporary);
    bool converted = true;
    {
        const StandardOutputOn full("/dev/full");
        converted = ConvertToBmp({dir.File("photo.QGF"), "-", ""});
    }
    unsetenv("TMPDIR");
    EXPECT_FALSE(converted);
    EXPECT_EQ(BoxTexts(), "File Write Error : at write file [standard output]");
    EXPECT_EQ(atBoxes, std::vector<std::vector<std::string>>{{}});
}

}  // namespace
