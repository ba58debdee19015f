// qgf's worker processes and the process that runs them: how they end together, however
// either of them ends, and that no unfinished file outlives them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/png_fixture.h"
#include "tests/support/qgf_fixture.h"
#include "tests/support/qgf_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// A QGF file that decodes at once but makes a bitmap of 36 MB, which takes a while to save.
Bytes LargeQgf() {
    PngImage image;
    image.width = 4000;
    image.height = 3000;
    image.colorType = PNG_COLOR_TYPE_GRAY;
    image.samples.assign(size_t{image.width} * image.height, 0x80);
    return EncodeQgf(image);
}

bool StartsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

enum class Victim { Worker, Program };

struct KillCase {
    const char* name;
    Victim victim;
    bool standardStreams;  // the image comes on standard input and goes to standard output
};

// Whether the file that the save replaces when it is complete is still the one from before
// it: the previous output, or the empty file that stands for standard output's copy.
bool TargetAsBefore(const KillCase& c, const TempDir& dir, const TempDir& temporary) {
    if (!c.standardStreams) {
        return ReadBytes(dir.File("large.BMP")) == FromText("the previous picture");
    }
    for (const std::string& name : temporary.Entries()) {
        if (StartsWith(name, "qgf-output-")) {
            return ReadBytes(temporary.File(name)).empty();
        }
    }
    return false;
}

// One run in which the victim is killed while the worker saves. `caught` tells whether it
// was: on a busy machine the save can be over before the test gets to look, and the run
// then shows nothing.
QgfRun KillMidSave(const KillCase& c, const Bytes& large, const TempDir& dir,
                   const TempDir& temporary, bool& caught) {
    WriteBytes(dir.File("large.QGF"), large);
    WriteBytes(dir.File("large.BMP"), FromText("the previous picture"));
    const std::string folder = c.standardStreams ? temporary.path() : dir.path();
    QgfOptions options;
    options.Setting("TMPDIR=" + temporary.path()).Timeout(60000);
    if (c.standardStreams) {
        options.Input(std::string(large.begin(), large.end()));
    }
    caught = false;
    bool looked = false;
    options.Watch(
        [&](QgfMoment& moment) {
            for (const std::string& name : moment.created) {
                if (looked || !StartsWith(name, ".aqview-")) {
                    continue;
                }
                // The writer has made its temporary file. Once the worker has stopped, it
                // cannot go on; if its target is still as it was, the save is under way.
                looked = true;
                const std::vector<pid_t> workers = ChildrenOf(moment.pid);
                bool stopped = !workers.empty();
                for (const pid_t worker : workers) {
                    kill(worker, SIGSTOP);
                    stopped = AwaitState(worker, "T") && stopped;
                }
                caught = stopped && TargetAsBefore(c, dir, temporary);
                if (caught && c.victim == Victim::Worker) {
                    for (const pid_t worker : workers) {
                        kill(worker, SIGKILL);
                    }
                } else if (caught) {
                    // The worker goes on only once qgf has ended, so that what it does then
                    // is what is tested, however long a busy machine takes over the end.
                    kill(moment.pid, SIGKILL);
                    EXPECT_TRUE(AwaitState(moment.pid, "Z")) << c.name;
                }
                for (const pid_t worker : workers) {
                    kill(worker, SIGCONT);
                }
            }
        },
        folder);
    return RunQgf({"bmp", "-j", "1", c.standardStreams ? "-" : dir.File("large.QGF")}, options);
}

// A process of the run is killed (SIGKILL, which nothing can catch) while a worker saves:
// the worker, whose run goes on without it, or qgf itself, whose worker must end with it.
// Either way the unfinished files are removed and the previous output stays.
TEST(QgfProcesses, AKilledWorkerOrProgramLeavesNoUnfinishedFile) {
    const Bytes large = LargeQgf();
    const KillCase cases[] = {
        {"workerBesideTheOutput", Victim::Worker, false},
        {"programBesideTheOutput", Victim::Program, false},
        {"workerOfStandardOutput", Victim::Worker, true},
        {"programOfStandardOutput", Victim::Program, true},
    };
    for (const KillCase& c : cases) {
        bool caught = false;
        for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
            TempDir dir;
            TempDir temporary;
            const QgfRun run = KillMidSave(c, large, dir, temporary, caught);
            if (!caught) {
                continue;
            }
            EXPECT_FALSE(run.outlived) << c.name;
            if (c.victim == Victim::Worker) {
                EXPECT_EQ(run.exitCode, 1) << c.name;
                const std::string shown =
                    c.standardStreams ? "(standard input)" : dir.File("large.QGF");
                EXPECT_EQ(Lines(run.err),
                          std::vector<std::string>{shown + ": qgf: not converted: its worker "
                                                           "ended by signal 9 (Killed)"})
                    << c.name;
            } else {
                EXPECT_EQ(run.termSignal, SIGKILL) << c.name;
            }
            EXPECT_EQ(run.out, "") << c.name;
            EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"large.BMP", "large.QGF"}))
                << c.name;
            EXPECT_EQ(ReadBytes(dir.File("large.BMP")), FromText("the previous picture")) << c.name;
            EXPECT_EQ(temporary.Entries(), std::vector<std::string>{}) << c.name;
        }
        EXPECT_TRUE(caught) << c.name << ": no save was ever caught under way";
    }
}

// Ctrl-C reaches every process of the terminal's foreground group. The first lets the file
// being converted finish; when that takes too long (here a reader that takes nothing), a
// second ends the run at once.
TEST(QgfProcesses, ASecondInterruptionEndsTheRunAtOnce) {
    TempDir temporary;
    // 120 kB of bitmap, more than a pipe holds: the worker blocks writing it.
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 200, 200));
    long long firstAt = -1;
    bool second = false;
    const QgfRun run =
        RunQgf({"bmp", "-"},
               QgfOptions()
                   .Input(std::string(qgf.begin(), qgf.end()))
                   .Setting("TMPDIR=" + temporary.path())
                   .HoldStreams()
                   .Timeout(60000)
                   .Watch([&](QgfMoment& moment) {
                       if (firstAt < 0 && moment.outputWaiting) {
                           kill(-moment.pid, SIGINT);
                           firstAt = moment.elapsedMs;
                       } else if (firstAt >= 0 && !second && moment.elapsedMs - firstAt >= 300) {
                           kill(-moment.pid, SIGINT);  // still running: the file goes on
                           second = true;
                       }
                   }));
    EXPECT_TRUE(second);
    EXPECT_EQ(run.termSignal, SIGINT);
    EXPECT_FALSE(run.outlived);
    // Nothing is left but the list of the file not converted, which the message names.
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("qgf: interrupted: 1 of 1 files not converted; ", 0), 0u) << run.err;
    const std::vector<std::string> left = temporary.Entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(RestListNamedBy(lines[0]), temporary.File(left[0]));
    EXPECT_EQ(left[0].rfind("qgf-rest-", 0), 0u) << left[0];
}

}  // namespace
