// qgf and the signals that end a run, run as a user runs it: an interruption between files
// leaves no temporary file, and a reader that goes away ends the run quietly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfSignals : public QgfFixture {};

// The files not converted are listed where the message says, as records of a log, which
// --files-from takes to go on.
TEST_F(QgfSignals, AnInterruptionEndsTheRunBetweenFilesAndListsTheRestToGoOnWith) {
    const std::string first = Qgf("first.QGF");
    const std::string third = Qgf("third.QGF");
    ASSERT_EQ(mkdir(dir.File("tmp").c_str(), 0755), 0);
    // The second file is standard input, which never ends: the run waits there.
    const QgfRun run = RunQgf({"bmp", "-j", "1", "-o", dir.File("out"), first, "-", third},
                              QgfOptions()
                                  .InputKeptOpen()
                                  .OutputTo(dir.File("out.bmp"))
                                  .Setting("TMPDIR=" + dir.File("tmp"))
                                  .Signal(SIGTERM, 500));
    EXPECT_EQ(run.termSignal, SIGTERM);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    const std::string rest = RestListNamedBy(lines[0]);
    EXPECT_EQ(lines[0], "qgf: interrupted: 1 of 3 files not converted; " + rest +
                            " lists them: qgf bmp --files-from " + rest);
    EXPECT_EQ(ReadBytes(dir.File("out/first.BMP")), ViewerBmp(first));
    // No temporary file is left: only the list, in the temporary folder.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"first.QGF", "out", "out.bmp", "third.QGF", "tmp"}));
    const std::vector<std::string> left = EntriesOf(dir.File("tmp"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(rest, dir.File("tmp/" + left[0]));
    EXPECT_EQ(Text(ReadBytes(rest)), "{\"input\":\"" + third + "\",\"output\":\"" +
                                         dir.File("out/third.BMP") +
                                         "\",\"status\":\"not converted\",\"error\":"
                                         "\"interrupted\",\"bytes_in\":null,\"bytes_out\":null,"
                                         "\"seconds\":null}\n");
    // The list goes on where the run stopped: into the same folder.
    const QgfRun resumed = RunQgf({"bmp", "--files-from", rest});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(ReadBytes(dir.File("out/third.BMP")), ViewerBmp(third));
}

// With a log, the files not converted are in it, and the message says how to go on; what
// it says, given to a shell, does.
TEST_F(QgfSignals, AnInterruptedRunWithALogSaysHowToGoOnAndThatIsSo) {
    const std::string first = Qgf("first.QGF");
    const std::string third = Qgf("third.QGF");
    const QgfRun run =
        RunQgf({"bmp", "-j", "1", "--log", "run.log", "-o", "out", "first.QGF", "-", "third.QGF"},
               QgfOptions()
                   .In(dir.path())
                   .InputKeptOpen()
                   .OutputTo(dir.File("out.bmp"))
                   .Setting("TMPDIR=" + dir.path())
                   .Signal(SIGINT, 500));
    EXPECT_EQ(run.termSignal, SIGINT);
    const std::string goOn = "grep '\"status\":\"not converted\"' run.log | qgf bmp --files-from -";
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{"qgf: interrupted: 1 of 3 files not converted; the log "
                                       "lists them: " +
                                       goOn});
    const std::vector<std::string> records = Lines(Text(ReadBytes(dir.File("run.log"))));
    ASSERT_EQ(records.size(), 3u) << Text(ReadBytes(dir.File("run.log")));
    EXPECT_NE(records[0].find("\"input\":\"first.QGF\",\"output\":\"out/first.BMP\","
                              "\"status\":\"converted\""),
              std::string::npos);
    EXPECT_NE(records[1].find("\"input\":\"-\",\"output\":\"-\",\"status\":\"not converted\","
                              "\"error\":\"interrupted\""),
              std::string::npos)
        << records[1];
    EXPECT_NE(records[2].find("\"input\":\"third.QGF\",\"output\":\"out/third.BMP\","
                              "\"status\":\"not converted\""),
              std::string::npos);
    EXPECT_FALSE(Exists(dir.File("out/third.BMP")));
    // Standard input's record is a name in a list, "-": a file of that name, which is not there.
    WriteBytes(dir.File("-"), ReadBytes(first));
    const std::string program = AQ_QGF_PROGRAM;
    const std::string shell = "cd '" + dir.path() + "' && export PATH='" +
                              program.substr(0, program.rfind('/')) + "':\"$PATH\" && " + goOn;
    EXPECT_EQ(std::system(shell.c_str()), 0) << shell;
    EXPECT_EQ(ReadBytes(dir.File("out/third.BMP")), ViewerBmp(third));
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
