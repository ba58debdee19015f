// Hostile files through the plug-ins, as a file manager's thumbnailer or an image viewer
// meets them: decompression bombs, a sparse file of gigabytes, /dev/zero behind a link, a
// pipe that never ends. Each is read by a host program of its own (plugin_host), through
// gdk-pixbuf or Qt, whole or at a thumbnail's size; each ends as it must (a thumbnail, or a
// clear error) within a few megabytes of what the host holds for a small valid file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hard_files.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct HostRun {
    std::string outcome;  // "ok WxH" or "error ..."
    long peakKib = -1;
    std::string output;
};

// Runs the host program in a process of its own, with the build tree's plug-ins; one that
// takes more than a minute is killed.
HostRun RunHost(const std::string& mode, const std::string& path, int size) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("GDK_PIXBUF_MODULE_FILE", AQ_PIXBUF_CACHE, 1);
        setenv("XDG_DATA_DIRS", AQ_TEST_DATA_DIR ":/usr/share", 1);
        setenv("XDG_DATA_HOME", AQ_TEST_DATA_DIR "/no-home", 1);
        setenv("QT_PLUGIN_PATH", AQ_QT_PLUGINS, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        alarm(60);
        const std::string sizeText = std::to_string(size);
        execl(AQ_PLUGIN_HOST, AQ_PLUGIN_HOST, mode.c_str(), path.c_str(),
              size > 0 ? sizeText.c_str() : nullptr, nullptr);
        _exit(127);
    }
    close(out[1]);
    HostRun run;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t newline = run.output.find('\n');
    run.outcome = run.output.substr(0, newline);
    const size_t peak = run.output.find("peak ");
    if (peak != std::string::npos) {
        run.peakKib = std::stol(run.output.substr(peak + 5));
    }
    return run;
}

// A pipe named like a QGF file, written by a thread of the test: a valid picture, then
// zeros, up to 64 MiB or until the reader goes away.
class EndlessPipe {
  public:
    explicit EndlessPipe(const std::string& path) : path_(path) {
        mkfifo(path.c_str(), 0600);
        writer_ = std::thread([this] { Write(); });
    }
    ~EndlessPipe() {
        stop_ = true;
        writer_.join();
    }
    size_t Written() const { return written_; }

  private:
    void Write() {
        int fd = -1;
        while (!stop_ && (fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0) {
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        Bytes head = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 48));
        const Bytes zeros(1 << 16, 0);
        for (const Bytes* piece = &head; written_ < (size_t{64} << 20); piece = &zeros) {
            const ssize_t put = write(fd, piece->data(), piece->size());
            if (put <= 0) {
                break;  // the reader has closed the pipe
            }
            written_ += static_cast<size_t>(put);
        }
        close(fd);
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> written_{0};
    std::thread writer_;
};

struct BoundCase {
    const char* name;
    const char* file;     // one of the files the suite makes
    const char* host;     // pixbuf or qt
    int size;             // 0: the whole picture
    const char* outcome;  // what the outcome begins with
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

class PluginBounds : public ::testing::TestWithParam<BoundCase> {
  protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        dir = new TempDir;
        WriteBytes(dir->File("small.qgf"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 48)));
        // 12000 x 12000 at 1 bit: 18 KB of file, 432 MB at three bytes a pixel.
        WriteBytes(dir->File("bomb.qgf"), BlackQgf(12000, 12000, 1, PNG_COLOR_TYPE_GRAY));
        // 8000 x 8000 RGB: 190 KB of file, 192 MB of pixels.
        WriteBytes(dir->File("rgb_bomb.qgf"), BlackQgf(8000, 8000, 8, PNG_COLOR_TYPE_RGB));
        // Beyond the pixels a host is given whole.
        WriteBytes(dir->File("beyond.qgf"), BlackQgf(20000, 20000, 1, PNG_COLOR_TYPE_GRAY));
        // A valid 64 x 48 picture at the start of a sparse file of 3 GiB.
        const std::string sparse = dir->File("sparse.qgf");
        WriteBytes(sparse, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 48)));
        EXPECT_EQ(truncate(sparse.c_str(), off_t{3} << 30), 0);
        EXPECT_EQ(symlink("/dev/zero", dir->File("zero.qgf").c_str()), 0);
        const HostRun small = RunHost("pixbuf", dir->File("small.qgf"), 0);
        const HostRun smallQt = RunHost("qt", dir->File("small.qgf"), 0);
        baselineKib = std::max(small.peakKib, smallQt.peakKib);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static TempDir* dir;
    static long baselineKib;
};

TempDir* PluginBounds::dir = nullptr;
long PluginBounds::baselineKib = -1;

// What a host may hold beyond what a small valid file costs it: the thumbnail, the rows
// and the decoder's own blocks, with room for the allocator.
constexpr long kSlackKib = 32 * 1024;

TEST_P(PluginBounds, EndsAsItMustWithinAFewMegabytes) {
    const BoundCase& c = GetParam();
    ASSERT_GT(baselineKib, 0) << "the host could not read a small valid file";
    const std::string path = dir->File(c.file);
    std::unique_ptr<EndlessPipe> pipe;
    if (std::string(c.file) == "pipe.qgf") {
        unlink(path.c_str());
        pipe = std::make_unique<EndlessPipe>(path);
    }
    const HostRun run = RunHost(c.host, path, c.size);
    EXPECT_EQ(run.outcome.rfind(c.outcome, 0), 0u) << run.output;
    EXPECT_GT(run.peakKib, 0) << run.output;
    EXPECT_LE(run.peakKib, baselineKib + kSlackKib)
        << "peak " << run.peakKib << " KiB against " << baselineKib << " KiB for a small file";
    if (pipe != nullptr) {
        pipe.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PluginBounds,
    ::testing::Values(
        BoundCase{"bomb_thumbnail_gdk_pixbuf", "bomb.qgf", "pixbuf", 128, "ok 128x128"},
        BoundCase{"bomb_thumbnail_qt", "bomb.qgf", "qt", 128, "ok 128x128"},
        BoundCase{"rgb_bomb_thumbnail_gdk_pixbuf", "rgb_bomb.qgf", "pixbuf", 128, "ok 128x128"},
        BoundCase{"rgb_bomb_thumbnail_qt", "rgb_bomb.qgf", "qt", 128, "ok 128x128"},
        BoundCase{"beyond_the_pixel_limit_whole_gdk_pixbuf", "beyond.qgf", "pixbuf", 0, "error "},
        BoundCase{"beyond_the_pixel_limit_thumbnail_gdk_pixbuf", "beyond.qgf", "pixbuf", 128,
                  "ok 128x128"},
        BoundCase{"sparse_3GiB_gdk_pixbuf", "sparse.qgf", "pixbuf", 0, "error "},
        BoundCase{"sparse_3GiB_thumbnail_gdk_pixbuf", "sparse.qgf", "pixbuf", 128, "error "},
        BoundCase{"sparse_3GiB_qt", "sparse.qgf", "qt", 0, "error "},
        BoundCase{"sparse_3GiB_thumbnail_qt", "sparse.qgf", "qt", 128, "error "},
        BoundCase{"dev_zero_gdk_pixbuf", "zero.qgf", "pixbuf", 0, "error "},
        BoundCase{"dev_zero_thumbnail_gdk_pixbuf", "zero.qgf", "pixbuf", 128, "error "},
        BoundCase{"dev_zero_qt", "zero.qgf", "qt", 0, "error "},
        BoundCase{"endless_pipe_gdk_pixbuf", "pipe.qgf", "pixbuf", 0, "error "},
        BoundCase{"endless_pipe_qt", "pipe.qgf", "qt", 0, "error "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
