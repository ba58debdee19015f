// qgf's worker processes, run as a user runs it: the same files as one process, whole
// message lines, and the counter on a terminal that no message shares.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfWorkers : public QgfFixture {};

// The counter on a terminal is redrawn in place and taken away before every other line.
TEST_F(QgfWorkers, SeveralFilesOnATerminalShowACounterThatNoMessageShares) {
    const std::string a = Qgf("a.QGF");
    const std::string bad = dir.File("bad.QGF");
    WriteBytes(bad, FromText("not an image"));
    const std::string c = Qgf("c.QGF");
    const std::string erase = "\r\033[K";

    const QgfRun run = RunQgf({"bmp", "-j", "2", a, bad, c}, QgfOptions().ErrorOnTerminal());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(erase + "qgf bmp: 3/3 (1 failed)"), std::string::npos) << run.err;
    const std::string message = bad + ": Error : header id error";
    const size_t at = run.err.find(message);
    ASSERT_NE(at, std::string::npos) << run.err;
    // Either the first thing written, or right behind an erased line.
    EXPECT_TRUE(at == 0 || run.err.compare(at - erase.size(), erase.size(), erase) == 0) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - erase.size()), erase);  // the counter is gone

    const QgfRun piped = RunQgf({"bmp", a, c});
    EXPECT_EQ(piped.err, "");
    const QgfRun single = RunQgf({"bmp", a}, QgfOptions().ErrorOnTerminal());
    EXPECT_EQ(single.err, "");
}

TEST_F(QgfWorkers, WorkersGiveTheSameFilesAsOneProcessAndWholeMessageLines) {
    std::vector<std::string> arguments = {"bmp", "-j", "4", "-o", dir.File("many")};
    std::vector<std::string> expectedLines;
    ASSERT_EQ(mkdir(dir.File("many").c_str(), 0755), 0);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(i);
        if (i % 5 == 3) {
            const std::string path = dir.File(name + ".QGF");
            WriteBytes(path, CutShortQgf());
            expectedLines.push_back(path + ": libpng warning: Read Error");
            arguments.push_back(path);
        } else {
            arguments.push_back(Qgf(name + ".QGF", 5 + i, 3 + i % 7));
        }
    }
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> lines = Lines(run.err);
    std::sort(lines.begin(), lines.end());
    std::sort(expectedLines.begin(), expectedLines.end());
    EXPECT_EQ(lines, expectedLines);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(i);
        if (i % 5 != 3) {
            EXPECT_EQ(ReadBytes(dir.File("many/" + name + ".BMP")),
                      ViewerBmp(dir.File(name + ".QGF")))
                << name;
        }
    }
}

// Two outputs that are two names of one file, converted at once: one of them is refused,
// so that the run says a picture was not written (exit 1) instead of losing one, a
// different one each run, behind an exit code of 0.
TEST_F(QgfWorkers, TwoNamesOfOneFileAreNotWrittenFromTwoPictures) {
    const std::string a = Qgf("a.QGF", 7, 5);
    const std::string b = Qgf("b.QGF", 9, 4);
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    WriteBytes(dir.File("out/a.BMP"), {1});
    ASSERT_EQ(link(dir.File("out/a.BMP").c_str(), dir.File("out/b.BMP").c_str()), 0);
    const QgfRun run = RunQgf({"bmp", "-j", "2", "-o", dir.File("out"), a, b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is already written from [" + a + "]"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir.File("out/a.BMP")), ViewerBmp(a));
    EXPECT_EQ(ReadBytes(dir.File("out/b.BMP")), ViewerBmp(a));
}

}  // namespace
