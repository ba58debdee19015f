// The viewer's BMP writer against the plain ways of writing the very same bytes, from one
// buffer, in the same directory: writing a new file, SaveBmp against one write(2) into a
// new file; replacing a file, SaveBmp against the plain rewrite in place (an existing
// file opened with O_TRUNC, then one write(2)), which is what a writer that simply opens
// its target for writing does. The two run in turns and their medians are compared.
//
// Before each round, outside the clock: for new files both names are removed; for
// replacing, both files (of the same bytes) are synced, so that each round replaces a
// file that is on disk, as a save over a file saved earlier does, and no round inherits
// the write-back of the round before.
//
// Usage: write_bench RUNS IMAGE.QGF DIR
// RUNS is the least number of rounds; a small image gets as many as fill about a second,
// the settling included.
// Prints one line per case ("new", "replace"): the image, the case, median seconds of
// SaveBmp, of the plain write, and the median of the ratios of the rounds' pairs.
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

bool WriteAll(int fd, const std::vector<char>& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// One write(2) into a file that is not there yet.
bool WriteNew(const std::string& path, const std::vector<char>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = WriteAll(fd, bytes);
    return close(fd) == 0 && ok;
}

// The existing file truncated, then one write(2).
bool RewriteInPlace(const std::string& path, const std::vector<char>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = WriteAll(fd, bytes);
    return close(fd) == 0 && ok;
}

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
    const std::string saved = std::string(argv[3]) + "/saved.BMP";
    const std::string plain = std::string(argv[3]) + "/plain.BMP";
    if (LoadGraphic(nullptr, &Surface, argv[2], 1) != 1 ||
        SaveBmp(nullptr, saved.c_str(), &Surface) != 1) {
        std::fprintf(stderr, "write_bench: cannot load %s or save it in %s\n", argv[2], argv[3]);
        return 1;
    }
    const std::vector<char> bytes = ReadFile(saved);
    for (const bool replacing : {false, true}) {
        std::vector<double> writer;
        std::vector<double> baseline;
        std::vector<double> ratios;  // of each round's pair, which a slow drift cannot skew
        int runs = leastRuns;
        for (int run = 0; run <= runs; ++run) {
            const double roundStart = NowSeconds();
            bool settled = true;
            if (replacing) {
                settled = SyncFile(saved) && SyncFile(plain);
            } else {
                unlink(saved.c_str());
                unlink(plain.c_str());
            }
            // Each goes first every other round, so that neither inherits the other's
            // after-effects (freed blocks, writeback) more often.
            int ok = 1;
            bool once = true;
            double saveTime = 0;
            double plainTime = 0;
            for (int turn = 0; turn < 2; ++turn) {
                const double start = NowSeconds();
                if ((turn + run) % 2 == 0) {
                    ok = SaveBmp(nullptr, saved.c_str(), &Surface);
                    saveTime = NowSeconds() - start;
                } else {
                    once = replacing ? RewriteInPlace(plain, bytes) : WriteNew(plain, bytes);
                    plainTime = NowSeconds() - start;
                }
            }
            if (ok != 1 || !once || !settled) {
                std::fprintf(stderr, "write_bench: cannot write or sync in %s\n", argv[3]);
                return 1;
            }
            if (run == 0) {  // the first round only warms the caches, and sets the count
                const double round = NowSeconds() - roundStart;
                runs = std::max(leastRuns, static_cast<int>(1.0 / round));
            } else {
                writer.push_back(saveTime);
                baseline.push_back(plainTime);
                ratios.push_back(saveTime / plainTime);
            }
        }
        const double a = Median(writer);
        const double b = Median(baseline);
        std::printf("%s %s %.6f %.6f %.4f\n", argv[2], replacing ? "replace" : "new", a, b,
                    Median(ratios));
    }
    ZBfree(nullptr, &Surface);
    unlink(saved.c_str());
    unlink(plain.c_str());
    return 0;
}
