// The progress line qgf draws on a terminal: files done of all, the failed and the skipped,
// and once a second has passed, files a second and the time left at that speed.
#include <gtest/gtest.h>

#include <string>

#include "tools/qgf/progress_line.h"

namespace {

struct ProgressCase {
    const char* name;
    size_t total, skipped, done, failed;
    double elapsed;
    const char* text;
};

void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgressTexts : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTexts, SayTheCountsTheSpeedAndTheTimeLeft) {
    const ProgressCase& c = GetParam();
    ProgressLine progress;
    progress.label = "qgf bmp";
    progress.total = c.total;
    progress.skipped = c.skipped;
    EXPECT_EQ(ProgressText(progress, c.done, c.failed, c.elapsed), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressTexts,
    ::testing::Values(
        ProgressCase{"atTheStart", 1000, 0, 0, 0, 0.0, "qgf bmp: 0/1000"},
        // Before a second has passed the speed would be a guess.
        ProgressCase{"tooEarlyForASpeed", 1000, 0, 40, 0, 0.9, "qgf bmp: 40/1000"},
        ProgressCase{"nothingDoneYet", 1000, 0, 0, 0, 5.0, "qgf bmp: 0/1000"},
        ProgressCase{"speedAndTimeLeft", 1000, 0, 120, 2, 2.5,
                     "qgf bmp: 120/1000 (2 failed), 48 files/s, 0:18 left"},
        ProgressCase{"slowWithATenth", 100, 0, 5, 0, 2.0, "qgf bmp: 5/100, 2.5 files/s, 0:38 left"},
        ProgressCase{"hoursLeft", 200000, 0, 100, 0, 10.0,
                     "qgf bmp: 100/200000, 10 files/s, 5:33:10 left"},
        ProgressCase{"skippedCounted", 10, 990, 4, 1, 1.0,
                     "qgf bmp: 4/10 (1 failed, 990 skipped), 4.0 files/s, 0:02 left"},
        ProgressCase{"skippedOnly", 10, 5, 0, 0, 0.5, "qgf bmp: 0/10 (5 skipped)"},
        ProgressCase{"allDone", 10, 0, 10, 0, 4.0, "qgf bmp: 10/10, 2.5 files/s, 0:00 left"}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
