// qgf and the signals that end a run, run as a user runs it: an interruption between files
// leaves no temporary file, and a reader that goes away ends the run quietly.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfSignals : public QgfFixture {};

TEST_F(QgfSignals, AnInterruptionEndsTheRunBetweenFilesAndLeavesNoTemporaryFile) {
    const std::string first = Qgf("first.QGF");
    // The second file is standard input, which never ends: the run waits there.
    const QgfRun run = RunQgf({"bmp", "-j", "1", first, "-", Qgf("third.QGF")},
                              QgfOptions()
                                  .InputKeptOpen()
                                  .OutputTo(dir.File("out.bmp"))
                                  .Setting("TMPDIR=" + dir.path())
                                  .Signal(SIGTERM, 500));
    EXPECT_EQ(run.termSignal, SIGTERM);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{"qgf: interrupted: 1 of 3 files not converted"});
    EXPECT_EQ(ReadBytes(dir.File("first.BMP")), ViewerBmp(first));
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"first.BMP", "first.QGF", "out.bmp", "third.QGF"}));
}

TEST_F(QgfSignals, AReaderThatGoesAwayEndsTheRunQuietly) {
    std::vector<std::string> arguments = {"info"};
    for (int i = 0; i < 5; ++i) {
        arguments.push_back(Qgf("p" + std::to_string(i) + ".QGF"));
    }
    const QgfRun run = RunQgf(arguments, QgfOptions().NobodyReadingOutput());
    EXPECT_EQ(run.termSignal, SIGPIPE);
    EXPECT_EQ(run.err, "");
}

}  // namespace
