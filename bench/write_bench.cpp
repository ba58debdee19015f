// The viewer's BMP writer against the plain ways of writing the very same bytes, from one
// buffer, in the same directory. Writing a new file: SaveBmp against one write(2) into a
// new file. Replacing a file: SaveBmp against the plain rewrite in place (the existing
// file opened with O_TRUNC, then one write(2)), which is what a writer that simply opens
// its target for writing does. Each case also against the same plain write followed by
// fsync(2), the least that a write which must be on disk when it returns costs. The
// sides run in turns, the order rotated each round, and their medians are compared.
//
// Before each round, outside the clock: for new files every name is removed; for
// replacing, every file (of the same bytes) is synced, so that each round replaces a file
// that is on disk, as a save over a file saved earlier does, and no round inherits the
// write-back of the round before.
//
// Usage: write_bench RUNS IMAGE.QGF DIR
// RUNS is the least number of rounds; a small image gets as many as fill about a second,
// the settling included.
// Prints one line per case ("new", "replace") and baseline ("plain", "synced"): the image,
// the case, the baseline, median seconds of SaveBmp and of the baseline, and the median of
// the ratios of the rounds' pairs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/allocator_thresholds.h"
#include "bench/timing.h"
#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "surface/surface.h"

namespace {

std::vector<char> ReadFile(const std::string& path) {
    std::vector<char> bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    char buffer[1 << 16];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (fd >= 0) {
        close(fd);
    }
    return bytes;
}

// One write(2) of the bytes through a file opened with `flags`, then fsync(2) if asked.
bool WriteOnce(const std::string& path, int flags, const std::vector<char>& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ok && (!sync || fsync(fd) == 0);
    return close(fd) == 0 && ok;
}

constexpr int kNewFile = O_CREAT | O_EXCL;  // into a file that is not there yet
constexpr int kInPlace = O_TRUNC;           // the existing file truncated

bool SyncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: write_bench RUNS IMAGE.QGF DIR\n");
        return 2;
    }
    HoldAllocatorThresholds();
    const int leastRuns = std::atoi(argv[1]);
    const std::string directory = argv[3];
    // SaveBmp's file, the plain write's and the synced write's.
    const std::string paths[3] = {directory + "/saved.BMP", directory + "/plain.BMP",
                                  directory + "/synced.BMP"};
    if (LoadGraphic(nullptr, &Surface, argv[2], 1) != 1 ||
        SaveBmp(nullptr, paths[0].c_str(), &Surface) != 1) {
        std::fprintf(stderr, "write_bench: cannot load %s or save it in %s\n", argv[2], argv[3]);
        return 1;
    }
    const std::vector<char> bytes = ReadFile(paths[0]);
    for (const bool replacing : {false, true}) {
        const int flags = replacing ? kInPlace : kNewFile;
        std::vector<double> times[3];
        std::vector<double> ratios[2];  // of each round's pair, which a slow drift cannot skew
        int runs = leastRuns;
        for (int run = 0; run <= runs; ++run) {
            const double roundStart = NowSeconds();
            bool ok = true;
            for (const std::string& path : paths) {
                if (replacing) {
                    ok = SyncFile(path) && ok;
                } else {
                    unlink(path.c_str());
                }
            }
            // The order rotates, so that none inherits another's after-effects (freed
            // blocks, writeback) more often.
            double seconds[3] = {};
            for (int turn = 0; turn < 3; ++turn) {
                const int side = (turn + run) % 3;
                const double start = NowSeconds();
                if (side == 0) {
                    ok = SaveBmp(nullptr, paths[0].c_str(), &Surface) == 1 && ok;
                } else {
                    ok = WriteOnce(paths[side], flags, bytes, side == 2) && ok;
                }
                seconds[side] = NowSeconds() - start;
            }
            if (!ok) {
                std::fprintf(stderr, "write_bench: cannot write or sync in %s\n", argv[3]);
                return 1;
            }
            if (run == 0) {  // the first round only warms the caches, and sets the count
                const double round = NowSeconds() - roundStart;
                runs = std::max(leastRuns, static_cast<int>(1.0 / round));
                continue;
            }
            for (int side = 0; side < 3; ++side) {
                times[side].push_back(seconds[side]);
            }
            ratios[0].push_back(seconds[0] / seconds[1]);
            ratios[1].push_back(seconds[0] / seconds[2]);
        }
        for (int baseline = 0; baseline < 2; ++baseline) {
            std::printf("%s %s %s %.6f %.6f %.4f\n", argv[2], replacing ? "replace" : "new",
                        baseline == 0 ? "plain" : "synced", Median(times[0]),
                        Median(times[baseline + 1]), Median(ratios[baseline]));
        }
    }
    ZBfree(nullptr, &Surface);
    for (const std::string& path : paths) {
        unlink(path.c_str());
    }
    return 0;
}
