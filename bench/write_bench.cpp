// The viewer's BMP writer against the limit: one write(2) of the very same bytes from one
// buffer into a file of its own. The two run in turns and their medians are compared, once
// writing new files and once replacing files of the same size, as a repeated save does.
//
// Usage: write_bench RUNS IMAGE.QGF DIR
// RUNS is the least number of rounds; a small image gets as many as fill about half a
// second for each side.
// Prints one line per case: the case, median seconds of SaveBmp, of the single write, and
// the median of the ratios of the rounds' pairs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

bool WriteOnce(const std::string& path, const std::vector<char>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: write_bench RUNS IMAGE.QGF DIR\n");
        return 2;
    }
    const int leastRuns = std::atoi(argv[1]);
    const std::string saved = std::string(argv[3]) + "/saved.BMP";
    const std::string plain = std::string(argv[3]) + "/plain.BMP";
    if (LoadGraphic(nullptr, &Surface, argv[2], 1) != 1 ||
        SaveBmp(nullptr, saved.c_str(), &Surface) != 1) {
        return 1;
    }
    const std::vector<char> bytes = ReadFile(saved);
    for (const bool replacing : {false, true}) {
        std::vector<double> writer;
        std::vector<double> single;
        std::vector<double> ratios;  // of each round's pair, which a slow drift cannot skew
        int runs = leastRuns;
        for (int run = 0; run <= runs; ++run) {
            if (!replacing) {  // outside the clock: both write a file that is not there
                unlink(saved.c_str());
                unlink(plain.c_str());
            }
            // Each goes first every other round, so that neither inherits the other's
            // after-effects (freed blocks, writeback) more often.
            int ok = 1;
            bool once = true;
            double saveTime = 0;
            double onceTime = 0;
            for (int turn = 0; turn < 2; ++turn) {
                const double start = NowSeconds();
                if ((turn + run) % 2 == 0) {
                    ok = SaveBmp(nullptr, saved.c_str(), &Surface);
                    saveTime = NowSeconds() - start;
                } else {
                    once = WriteOnce(plain, bytes);
                    onceTime = NowSeconds() - start;
                }
            }
            if (ok != 1 || !once) {
                return 1;
            }
            if (run == 0) {  // the first round only warms the caches, and sets the count
                runs = std::max(leastRuns, static_cast<int>(0.5 / saveTime));
            } else {
                writer.push_back(saveTime);
                single.push_back(onceTime);
                ratios.push_back(saveTime / onceTime);
            }
        }
        const double a = Median(writer);
        const double b = Median(single);
        std::printf("%s %s %.6f %.6f %.4f\n", argv[2], replacing ? "replace" : "new", a, b,
                    Median(ratios));
    }
    ZBfree(nullptr, &Surface);
    unlink(saved.c_str());
    unlink(plain.c_str());
    return 0;
}
