// What qgf reads and writes besides files, run as a user runs it: standard input and
// output through pipes, never an image on a terminal, and no input that is not a regular
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfStreams : public QgfFixture {};

// Only regular files hold images, and qgf reads a pipe only through "-": anything else
// named fails as a file that cannot be opened, without waiting for it.
TEST_F(QgfStreams, InputsThatAreNoRegularFilesFailAsFilesThatCannotBeOpened) {
    const std::string fifo = dir.File("pipe.in");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // no writer ever comes
    ASSERT_EQ(mkdir(dir.File("folder.in").c_str(), 0755), 0);
    const std::string inputs[] = {fifo, dir.File("folder.in"), "/dev/zero"};
    for (const char* command : {"bmp", "png", "make", "info"}) {
        for (const std::string& input : inputs) {
            std::vector<std::string> arguments = {command, input};
            if (std::strcmp(command, "info") != 0) {
                arguments.insert(arguments.begin() + 1, {"-o", dir.path()});  // not into /dev
            }
            const QgfRun run = RunQgf(arguments, QgfOptions().Timeout(10000));
            EXPECT_EQ(run.exitCode, 1) << command << " " << input;
            // A folder is taken only with -r, and says so.
            const char* kind = std::strcmp(command, "make") == 0 ? "PNG" : "QGF";
            const std::string box = input == dir.File("folder.in")
                                        ? "Error : [" + input + "] is a folder: -r takes the " +
                                              kind + " files under it"
                                        : "File Not Found : at open read file [" + input + "]";
            EXPECT_EQ(Lines(run.err), std::vector<std::string>{input + ": " + box})
                << command << " " << input;
            if (std::strcmp(command, "info") == 0) {
                EXPECT_EQ(run.out, input + "\t-\t-\t-\t-\t-\t" + box + kNoChunkFacts + "\n");
            }
        }
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.in", "pipe.in"}));
}

TEST_F(QgfStreams, StandardInputAndOutputTakeTheFileThroughPipes) {
    const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 13, 9, true);
    const std::string qgf = dir.File("a.QGF");
    WriteBytes(qgf, EncodeQgf(image));
    const std::string png = Text(EncodePng(image));

    const QgfRun bmp = RunQgf(
        {"bmp", "-"}, QgfOptions().Input(Text(ReadBytes(qgf))).Setting("TMPDIR=" + dir.path()));
    EXPECT_EQ(bmp.exitCode, 0) << bmp.err;
    EXPECT_EQ(FromText(bmp.out), ViewerBmp(qgf));
    const QgfRun made = RunQgf({"make", "-"}, QgfOptions().Input(png));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(FromText(made.out), ReadBytes(qgf));
    const QgfRun restored = RunQgf({"png", "-"}, QgfOptions().Input(made.out));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, png);
    const QgfRun info = RunQgf({"info", "-"}, QgfOptions().Input(made.out));
    EXPECT_EQ(info.out, std::string("-\t13\t9\t8\tRGB\tAdam7\tok") + kNoChunkFacts + "\n");
    // The temporary files of standard input and output are gone.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.QGF"});

    const QgfRun bad = RunQgf({"bmp", "-"}, QgfOptions().Input("QueltGF but nothing more"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    ASSERT_EQ(Lines(bad.err).size(), 1u) << bad.err;
    EXPECT_EQ(bad.err.rfind("(standard input): ", 0), 0u) << bad.err;
}

TEST_F(QgfStreams, ImagesAreNeverWrittenToATerminal) {
    const std::string qgf = Qgf("a.QGF");
    for (const char* command : {"bmp", "png"}) {
        const QgfRun run =
            RunQgf({command, "-"}, QgfOptions().Input(Text(ReadBytes(qgf))).OutputOnTerminal());
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(Lines(run.err),
                  std::vector<std::string>{"(standard input): Error : standard "
                                           "output is a terminal: redirect it to a file or a pipe"})
            << command;
    }
}

}  // namespace
