// The qgf program's conventions, run as a user runs it: help and version, usage errors, and
// a batch that goes on past the files that fail, keeping what they would have replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

// Tests start the real program through RunQgf, with chosen arguments, input and output, and judge
// it by its exit code, the text on its two streams and the files left in dir. Code 0 means that
// everything asked for was done, 1 that something failed while running, and 2 that the command
// line itself was refused. Error text goes through Lines and is compared line by line, mostly
// whole, so a changed message has to be changed here too. Pictures that must succeed are compared
// with ViewerBmp of the same input.
class QgfConventions : public QgfFixture {};

TEST_F(QgfConventions, HelpAndVersionAnswerOnStandardOutput) {
    // The first list spells out its type because the element type of the range is deduced from it;
    // the shorter ones convert to it. Help also has to win when it comes after a command, and even
    // after an operand, as in info x -h.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"bmp", "--help"}, {"info", "x", "-h"}}) {
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments[0];
        // The same words are looked for whichever way help was asked for, so a command's help must
        // contain the general text. The entry with two backslashes is the four visible characters
        // \x1b, not an escape byte.
        for (const char* word : {"Usage: qgf",
                                 "bmp",
                                 "png",
                                 "make",
                                 "info",
                                 "-o DIR",
                                 "-j N",
                                 "temporary file",
                                 "Exit status",
                                 "\\x1b",
                                 "--files-from LIST",
                                 "-0, --null",
                                 "-r, -R, --recursive",
                                 "-L, --dereference",
                                 "-n, --no-clobber",
                                 "-u, --update",
                                 "--log FILE",
                                 "--shard K/N",
                                 "--json",
                                 "find photos -name '*.QGF' -print0 | qgf bmp --files-from",
                                 "parallel qgf bmp -r --shard {}/4"}) {
            EXPECT_NE(run.out.find(word), std::string::npos) << word;
        }
        EXPECT_EQ(run.err, "");
    }
    const QgfRun version = RunQgf({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The whole output is compared, newline included, so a new version number has to be entered
    // here as well.
    EXPECT_EQ(version.out, "qgf (Amber Quill View) 0.1.0\n");
}

TEST_F(QgfConventions, HelpAndVersionThatCannotBeWrittenFail) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"--version"}, {"make", "-h"}}) {
        // Writes to /dev/full fail with ENOSPC, so a program that did not check its output would
        // still exit with 0. The command line is correct, so the code is 1 and not 2.
        const QgfRun run = RunQgf(arguments, QgfOptions().OutputTo("/dev/full"));
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{"qgf: cannot write to standard "
                                                           "output: No space left on device"})
            << arguments[0];
    }
}

// One refused command line. The complaint needs to be only a part of the first error line, and the
// name shows in a failing check which case it was.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* complaint;
};

TEST_F(QgfConventions, UsageErrorsExitWithTwoAndConvertNothing) {
    // The only file in the directory, so that the last check can tell whether a refused command
    // line converted anything.
    const std::string file = Qgf("a.QGF");
    // Options are tried in their different spellings, since each is split in its own way: a value
    // apart (-j 0), attached (-jmany) or behind an equals sign (--shard=5/4), and letters bundled
    // as in -rz, where r is known and only z is named. For shards, 5/4 and 0/4 lie just outside
    // the range of 1 to 4 on either side.
    const UsageCase cases[] = {
        {"nothing", {}, "no command given"},
        {"unknownCommand", {"jpeg", file}, "unknown command 'jpeg'"},
        {"noFiles", {"bmp"}, "qgf bmp needs at least one file"},
        {"noFilesAfterOptions", {"png", "-o", dir.path()}, "qgf png needs at least one file"},
        {"zeroWorkers", {"bmp", "-j", "0", file}, "-j needs a number"},
        {"wordWorkers", {"bmp", "-jmany", file}, "-j needs a number"},
        {"workersWithoutValue", {"bmp", file, "-j"}, "option -j needs a value"},
        {"workersForPng", {"png", "-j", "2", file}, "qgf png has no option '-j'"},
        {"outputForInfo", {"info", "-o", dir.path(), file}, "qgf info has no option '-o'"},
        {"outputIsAFile", {"bmp", "-o", file, file}, "not a directory"},
        {"twiceOutput", {"make", "-o", dir.path(), "-o", dir.path(), file}, "-o is given twice"},
        {"unknownOption", {"bmp", "--fast", file}, "qgf bmp has no option '--fast'"},
        {"standardInputTwice", {"bmp", "-", "-"}, "can be given only once"},
        {"standardInputListAndFile", {"bmp", "--files-from", "-", "-"}, "cannot be a file when"},
        {"nulWithoutList", {"bmp", "-0", file}, "-0 (--null) says how the names of --files-from"},
        {"listTwice",
         {"info", "--files-from", file, "--files-from=" + file},
         "--files-from is "
         "given twice"},
        {"listWithoutValue", {"bmp", "--files-from"}, "option --files-from needs a value"},
        {"shardWithoutSlash", {"bmp", "--shard", "2", file}, "--shard needs K/N"},
        {"shardBeyondItsCount", {"png", "--shard=5/4", file}, "K from 1 to N"},
        {"shardZero", {"info", "--shard", "0/4", file}, "K from 1 to N"},
        {"logForInfo", {"info", "--log", "x.log", file}, "qgf info has no option '--log'"},
        {"noClobberForInfo", {"info", "-n", file}, "qgf info has no option '-n'"},
        {"jsonForBmp", {"bmp", "--json", file}, "qgf bmp has no option '--json'"},
        {"bundledUnknown", {"bmp", "-rz", file}, "qgf bmp has no option '-z'"},
        {"flagWithValue", {"bmp", "--recursive=yes", file}, "--recursive takes no value"},
    };
    for (const UsageCase& c : cases) {
        const QgfRun run = RunQgf(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        const std::vector<std::string> lines = Lines(run.err);
        // This has to stop the test when it fails, because the checks below index both lines.
        ASSERT_EQ(lines.size(), 2u) << c.name << ": " << run.err;
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(lines[0].rfind("qgf: ", 0), 0u) << c.name;
        EXPECT_NE(lines[0].find(c.complaint), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_EQ(lines[1], "Try 'qgf --help'.");
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.QGF"});
}

// The bad files stand between two good ones, so that last.BMP can exist only if the batch went on
// after all three failures.
TEST_F(QgfConventions, ABatchGoesOnPastFailuresWithOneLineEachAndExitsWithOne) {
    const std::string first = Qgf("first.QGF");
    const std::string cut = dir.File("cut.QGF");
    WriteBytes(cut, CutShortQgf());
    const std::string png = dir.File("plain.QGF");
    // A valid PNG under a .QGF name: it has to be refused for its content, as the name looks
    // right.
    WriteBytes(png, EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)));
    const std::string missing = dir.File("missing.QGF");
    const std::string last = Qgf("last.QGF");

    // One worker, so that the error lines can be expected in the order of the arguments.
    const QgfRun run = RunQgf({"bmp", "-j", "1", first, cut, png, missing, last});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> expected = {
        cut + ": libpng warning: Read Error",
        png + ": Error : header id error",
        missing + ": File Not Found : at open read file [" + missing + "]",
    };
    EXPECT_EQ(Lines(run.err), expected);
    EXPECT_EQ(ReadBytes(dir.File("first.BMP")), ViewerBmp(first));
    EXPECT_EQ(ReadBytes(dir.File("last.BMP")), ViewerBmp(last));
    EXPECT_FALSE(Exists(dir.File("cut.BMP")));
    EXPECT_FALSE(Exists(dir.File("plain.BMP")));

    // The good files alone give 0, so the 1 above came from the failures. Their BMP files exist by
    // now, and writing them again is no error.
    const QgfRun allGood = RunQgf({"bmp", first, last});
    EXPECT_EQ(allGood.exitCode, 0);
    EXPECT_EQ(allGood.err, "");
}

// The decoder's messages each begin with the file's name, which the line names already:
// each line says the file once, then its message once, with no window's caption; each of
// the decoder's messages is a box, and so a line, of its own, in the decoder's order.
TEST_F(QgfConventions, AFailureLineNamesTheFileOnceAndEachMessageOnce) {
    Bytes wide = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4));
    // The width is one more than libpng's default limit of 1000000, which makes libpng give two
    // messages for one file.
    SetImageSize(wide, 1000001, 1);
    const std::string twoMessages = dir.File("wide.QGF");
    WriteBytes(twoMessages, wide);
    // The name holds a real newline. It must be printed as \x0a, or one failure would take up two
    // lines.
    const std::string oddName = dir.File("line\nbreak.QGF");
    WriteBytes(oddName, CutShortQgf());
    const QgfRun run = RunQgf({"bmp", "-j", "1", twoMessages, oddName});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err),
              (std::vector<std::string>{
                  twoMessages + ": libpng warning: Image width exceeds user limit in IHDR",
                  twoMessages + ": libpng warning: Invalid IHDR data",
                  dir.File("line\\x0abreak.QGF") + ": libpng warning: Read Error"}));
    // Standard input is read through a file of another name, which no message shows.
    const QgfRun piped = RunQgf({"bmp", "-"}, QgfOptions().Input(Text(CutShortQgf())));
    EXPECT_EQ(Lines(piped.err),
              std::vector<std::string>{"(standard input): libpng warning: Read Error"});
}

TEST_F(QgfConventions, AFailedConversionKeepsThePreviousOutputAndLeavesNoTemporaryFile) {
    const std::string cut = dir.File("photo.QGF");
    WriteBytes(cut, CutShortQgf());
    WriteBytes(dir.File("photo.BMP"), FromText("the previous picture"));
    WriteBytes(dir.File("photo.png"), FromText("the previous stream"));
    // The input breaks off while it is being decoded, so the old picture survives only if the
    // output is not replaced before the conversion has succeeded.
    EXPECT_EQ(RunQgf({"bmp", cut}).exitCode, 1);
    EXPECT_EQ(Text(ReadBytes(dir.File("photo.BMP"))), "the previous picture");
    // A write that fails: the output directory has no room for anything (a device).
    const QgfRun full =
        RunQgf({"png", "-"}, QgfOptions()
                                 .Input(Text(EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4))))
                                 .OutputTo("/dev/full"));
    EXPECT_EQ(full.exitCode, 1);
    // With - as its file the command reads standard input and writes to standard output, here
    // /dev/full, so the message names the streams instead of paths.
    EXPECT_EQ(Lines(full.err), std::vector<std::string>{"(standard input): File Write Error : at "
                                                        "write file [standard output]"});
    // The exact list also catches a leftover temporary file, whatever its name.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"photo.BMP", "photo.QGF", "photo.png"}));
}

// The bitmap has 64 rows of 64 * 3 = 192 bytes, 12288 in all, so the limit of 4096 is met in the
// middle of the write. By default SIGXFSZ would end the process there; the program has to survive
// it and see a failed write instead.
TEST_F(QgfConventions, AFileSizeLimitReachedPartWayFailsTheFileNotTheProgram) {
    const std::string input = dir.File("big.QGF");
    WriteBytes(input, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 64)));
    WriteBytes(dir.File("big.BMP"), FromText("the previous picture"));
    const QgfRun run = RunQgf({"bmp", "-j", "1", input}, QgfOptions().FileSizeLimit(4096));
    EXPECT_EQ(run.termSignal, 0);  // not ended by SIGXFSZ
    EXPECT_EQ(run.exitCode, 1);
    // The message names the file the user expects, not a temporary one.
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{input + ": File Write Error : at write file [" +
                                       dir.File("big.BMP") + "]"});
    EXPECT_EQ(Text(ReadBytes(dir.File("big.BMP"))), "the previous picture");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.BMP", "big.QGF"}));
}

}  // namespace
