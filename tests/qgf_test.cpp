// The qgf program, run as a user runs it: its conventions, each command, its failures,
// and the round trips between PNG, QGF and BMP.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// RunQgf takes and gives strings while files are read as Bytes; this and FromText convert by
// iterator range, so zero bytes inside an image do not end the copy.
std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// lstat does not follow links, so a link that points to nothing still counts as existing. That
// makes the checks for absent outputs stricter than stat would.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The control bytes of a text, but for those it holds as its own layout.
std::string ControlBytesIn(const std::string& text, const std::string& layout) {
    // The offending bytes themselves are the result, so a comparison with "" shows which ones got
    // through. With the layout "\n", a tab is reported; with "\n\t" it is accepted as a separator.
    std::string found;
    for (const char c : text) {
        // char may be signed: without the cast, 0xE3 of a kana would be negative, less than 0x20,
        // and taken for a control byte.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && layout.find(c) == std::string::npos) {
            found += c;
        }
    }
    return found;
}

// A QGF file whose image data ends early: the loader fails with a decoder box.
Bytes CutShortQgf() {
    // Half of the file still holds the whole header, so the failure comes while the image is
    // decoded and not at the header check. The info test relies on this when it expects 20, 20 and
    // 8 for such a file.
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 20, 20));
    qgf.resize(qgf.size() / 2);
    return qgf;
}

// The fixture keeps two folders apart: inputs and outputs go into `dir`, whose listing many tests
// compare, and the viewer's reference bitmap goes into `reference`, where it cannot show up as an
// unexpected file.
class QgfTest : public CoreTest {
  protected:
    // Writes a QGF file of a small RGB image under `name` and gives its path.
    std::string Qgf(const std::string& name, uint32_t width = 7, uint32_t height = 5) {
        // A name such as "a/photo.QGF" may include a folder; the tests that use one make the
        // folder first. Different sizes give different bitmaps, which lets a test tell which input
        // an output came from.
        const std::string path = dir.File(name);
        WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, width, height)));
        return path;
    }
    // The bytes the viewer's own writer makes of the QGF file.
    Bytes ViewerBmp(const std::string& qgfPath) {
        // The expected bytes come from loading and saving in the test's own process. Each call
        // overwrites the same reference file, which does no harm because its bytes are read back
        // before the next call. The checks are EXPECT and not ASSERT, since ASSERT cannot be used
        // in a function that returns a value.
        const std::string bmp = reference.File("reference.bmp");
        EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, qgfPath.c_str(), 1), 1) << BoxTexts();
        EXPECT_EQ(SaveBmp(TestWindow(), bmp.c_str(), &Surface), 1) << BoxTexts();
        return ReadBytes(bmp);
    }

    TempDir dir;
    TempDir reference;
};

// ---- Conventions ----------------------------------------------------------------------

TEST_F(QgfTest, HelpAndVersionAnswerOnStandardOutput) {
    // The last two cases ask for help behind a command: "bmp --help" must not complain of missing
    // files, and "info x -h" must not try to open x.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"bmp", "--help"}, {"info", "x", "-h"}}) {
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments[0];
        // The last word is the four characters backslash, x, 1 and b: the help has to show the
        // notation in which control characters of names are printed.
        for (const char* word : {"Usage: qgf", "bmp", "png", "make", "info", "-o DIR", "-j N",
                                 "temporary file", "Exit status", "\\x1b"}) {
            EXPECT_NE(run.out.find(word), std::string::npos) << word;
        }
        EXPECT_EQ(run.err, "");
    }
    const QgfRun version = RunQgf({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "qgf (Amber Quill View) 0.1.0\n");
}

TEST_F(QgfTest, HelpAndVersionThatCannotBeWrittenFail) {
    // Opening /dev/full succeeds and writing to it fails with ENOSPC. The program can therefore
    // notice the failure only from the result of its output calls, including a flush of text that
    // was still buffered.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"--version"}, {"make", "-h"}}) {
        const QgfRun run = RunQgf(arguments, QgfOptions().OutputTo("/dev/full"));
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{"qgf: cannot write to standard "
                                                           "output: No space left on device"})
            << arguments[0];
    }
}

struct UsageCase {
    // `complaint` is only a part of the first line on standard error, so a case need not repeat
    // the wording around it.
    const char* name;
    std::vector<std::string> arguments;
    const char* complaint;
};

TEST_F(QgfTest, UsageErrorsExitWithTwoAndConvertNothing) {
    // A good image: in the cases that name it, the arguments are the sole reason to fail, and a
    // conversion that was started anyway would leave an output in the folder.
    const std::string file = Qgf("a.QGF");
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
    };
    for (const UsageCase& c : cases) {
        const QgfRun run = RunQgf(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        const std::vector<std::string> lines = Lines(run.err);
        // ASSERT, because the checks below index both lines and would read past the end if fewer
        // came.
        ASSERT_EQ(lines.size(), 2u) << c.name << ": " << run.err;
        EXPECT_EQ(lines[0].rfind("qgf: ", 0), 0u) << c.name;
        EXPECT_NE(lines[0].find(c.complaint), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_EQ(lines[1], "Try 'qgf --help'.");
    }
    // Looked at once after all the cases: an output of any of them would still be lying here.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.QGF"});
}

// Names can hold any byte but '/' and NUL. Whatever qgf prints of one shows its control
// characters escaped, so that none reaches the terminal to act there.
TEST_F(QgfTest, ControlCharactersInNamesAreShownEscaped) {
    // Pairs of a name on disk and the form in which it must be printed. The bytes C2 9B encode
    // U+009B, a control character, and are escaped; C2 A0 encodes U+00A0, just past that range,
    // and stays. Bytes that form no valid UTF-8 are escaped one by one. A backslash is doubled, so
    // that a name which really contains the text \x1b cannot look like an escaped control byte.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"esc\x1b[31mred", "esc\\x1b[31mred"},
        {"tab\there", "tab\\x09here"},
        {"line\nbreak\r", "line\\x0abreak\\x0d"},
        {"bell\a del\x7f", "bell\\x07 del\\x7f"},
        {"c1 csi \xc2\x9b in UTF-8", "c1 csi \\xc2\\x9b in UTF-8"},
        {"lone byte \x9b", "lone byte \\x9b"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"cut \xe3\x81", "cut \\xe3\\x81"},
        {"back\\slash", "back\\\\slash"},
        {"kana \xe3\x81\x82 and \xc2\xa0 kept", "kana \xe3\x81\x82 and \xc2\xa0 kept"},
    };
    // One worker keeps the messages in the order of the arguments, so they can be compared with
    // the expected list without sorting.
    std::vector<std::string> bmp = {"bmp", "-j", "1"};
    std::vector<std::string> info = {"info"};
    std::vector<std::string> png = {"png"};
    std::vector<std::string> shownErrors;
    std::vector<std::string> shownInfo;
    std::vector<std::string> shownMissing;
    for (const auto& c : cases) {
        const std::string file = dir.File(std::string(c.name) + ".QGF");
        WriteBytes(file, FromText("not an image at all, but long enough"));
        bmp.push_back(file);
        info.push_back(file);
        // The png run gets names that do not exist, because that message prints the name twice, in
        // front and inside the brackets, and both places have to be escaped.
        png.push_back(dir.File(std::string(c.name) + " missing"));
        const std::string shown = dir.File(std::string(c.shown) + ".QGF");
        shownErrors.push_back(shown + ": Ambre Quill View: Error : header id error");
        shownInfo.push_back(shown + "\t-\t-\t-\t-\t-\tError : header id error");
        const std::string missing = dir.File(std::string(c.shown) + " missing");
        shownMissing.push_back(
            missing + ": Ambre Quill View: File Not Found : at open read file [" + missing + "]");
    }
    const QgfRun converted = RunQgf(bmp);
    EXPECT_EQ(Lines(converted.err), shownErrors);
    const QgfRun listed = RunQgf(info);
    EXPECT_EQ(Lines(listed.out), shownInfo);
    const QgfRun opened = RunQgf(png);
    EXPECT_EQ(Lines(opened.err), shownMissing);
    // Here the control bytes come in the command word and not in a file name. Only the first line
    // is compared, as the hint about --help follows it.
    const QgfRun typed = RunQgf({"\x1b]0;owned\x07", "x"});
    EXPECT_EQ(Lines(typed.err)[0], "qgf: unknown command '\\x1b]0;owned\\x07'");
    // Newlines are the only control bytes that belong to the messages. The output of info also has
    // tabs between its fields, so it is checked apart with a wider layout.
    for (const QgfRun* run : {&converted, &opened, &typed}) {
        EXPECT_EQ(ControlBytesIn(run->err, "\n"), "") << run->err;
    }
    EXPECT_EQ(ControlBytesIn(listed.out, "\n\t"), "") << listed.out;
}

TEST_F(QgfTest, ABatchGoesOnPastFailuresWithOneLineEachAndExitsWithOne) {
    const std::string first = Qgf("first.QGF");
    const std::string cut = dir.File("cut.QGF");
    // The three bad inputs stand between two good ones, each failing in its own way: during
    // decoding, at the header, and on opening. Converting the last file shows that none of them
    // stopped the run.
    WriteBytes(cut, CutShortQgf());
    const std::string png = dir.File("plain.QGF");
    WriteBytes(png, EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)));
    const std::string missing = dir.File("missing.QGF");
    const std::string last = Qgf("last.QGF");

    // With a single worker the failures are reported in the order given, which the comparison
    // below needs.
    const QgfRun run = RunQgf({"bmp", "-j", "1", first, cut, png, missing, last});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> expected = {
        cut + ": Ambre Quill View: " + cut + ": libpng warning: Read Error",
        png + ": Ambre Quill View: Error : header id error",
        missing + ": Ambre Quill View: File Not Found : at open read file [" + missing + "]",
    };
    EXPECT_EQ(Lines(run.err), expected);
    EXPECT_EQ(ReadBytes(dir.File("first.BMP")), ViewerBmp(first));
    EXPECT_EQ(ReadBytes(dir.File("last.BMP")), ViewerBmp(last));
    // A failed file must leave no output at all, not even a partly written one.
    EXPECT_FALSE(Exists(dir.File("cut.BMP")));
    EXPECT_FALSE(Exists(dir.File("plain.BMP")));

    // The same two files again: outputs left by an earlier run are replaced without a word, and
    // without a failed file the exit status is 0.
    const QgfRun allGood = RunQgf({"bmp", first, last});
    EXPECT_EQ(allGood.exitCode, 0);
    EXPECT_EQ(allGood.err, "");
}

TEST_F(QgfTest, AFailedConversionKeepsThePreviousOutputAndLeavesNoTemporaryFile) {
    const std::string cut = dir.File("photo.QGF");
    WriteBytes(cut, CutShortQgf());
    // Both texts are something no conversion would produce, so any write to these files shows up.
    WriteBytes(dir.File("photo.BMP"), FromText("the previous picture"));
    WriteBytes(dir.File("photo.png"), FromText("the previous stream"));
    EXPECT_EQ(RunQgf({"bmp", cut}).exitCode, 1);
    EXPECT_EQ(Text(ReadBytes(dir.File("photo.BMP"))), "the previous picture");
    // A write that fails: the output directory has no room for anything (a device).
    const QgfRun full =
        RunQgf({"png", "-"}, QgfOptions()
                                 .Input(Text(EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4))))
                                 .OutputTo("/dev/full"));
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(Lines(full.err),
              std::vector<std::string>{"(standard input): Ambre Quill View: File Write Error : at "
                                       "write file [standard output]"});
    // The whole listing is compared, not just the known names, so that a temporary file under
    // whatever name would be found.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"photo.BMP", "photo.QGF", "photo.png"}));
}

TEST_F(QgfTest, AFileSizeLimitReachedPartWayFailsTheFileNotTheProgram) {
    const std::string input = dir.File("big.QGF");
    // The bitmap has 64 rows of 64 * 3 = 192 bytes, 12288 in all before its headers, so the limit
    // of 4096 is reached in the middle of the write. The limit is set in the child process, so it
    // does not bind the test's own files.
    WriteBytes(input, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 64, 64)));
    WriteBytes(dir.File("big.BMP"), FromText("the previous picture"));
    // By default a write past the limit raises SIGXFSZ, which would end the process before it
    // could report anything. The checks below expect an ordinary write error instead.
    const QgfRun run = RunQgf({"bmp", "-j", "1", input}, QgfOptions().FileSizeLimit(4096));
    EXPECT_EQ(run.termSignal, 0);  // not ended by SIGXFSZ
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{
                                  input + ": Ambre Quill View: File Write Error : at write file [" +
                                  dir.File("big.BMP") + "]"});
    EXPECT_EQ(Text(ReadBytes(dir.File("big.BMP"))), "the previous picture");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.BMP", "big.QGF"}));
}

struct OverwriteCase {
    const char* name;
    std::vector<std::string> command;
    const char* input;   // made as a QGF, or for make a PNG file
    const char* link;    // not empty: made as a link of this kind to the input
    const char* linked;  // the link's name, which is the output's name
};

TEST_F(QgfTest, AnOutputNeverReplacesAnInput) {
    // In the first three cases the input already has the extension that the command gives its
    // output: bmp on picture.BMP would write picture.BMP. In the two link cases the names differ,
    // so a comparison of the text of the paths would find nothing; the files themselves have to be
    // compared.
    const OverwriteCase cases[] = {
        {"sameName", {"bmp"}, "picture.BMP", "", ""},
        {"pngSameName", {"png"}, "picture.png", "", ""},
        {"makeSameName", {"make"}, "picture.QGF", "", ""},
        {"symbolicLink", {"bmp"}, "picture.QGF", "symbolic", "picture.BMP"},
        {"hardLink", {"png"}, "picture.QGF", "hard", "picture.png"},
    };
    for (const OverwriteCase& c : cases) {
        TempDir here;
        const std::string input = here.File(c.input);
        const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 3);
        // The content suits the command whatever the extension says, so the refusal cannot come
        // from an unreadable image.
        const Bytes original = c.command[0] == "make" ? EncodePng(image) : EncodeQgf(image);
        WriteBytes(input, original);
        if (std::strcmp(c.link, "symbolic") == 0) {
            ASSERT_EQ(symlink(input.c_str(), here.File(c.linked).c_str()), 0);
        } else if (std::strcmp(c.link, "hard") == 0) {
            ASSERT_EQ(link(input.c_str(), here.File(c.linked).c_str()), 0);
        }
        // Taken after the link is made, so that the comparison at the end covers the link too and
        // shows that it was not replaced.
        const std::vector<std::string> before = here.Entries();
        std::vector<std::string> arguments = c.command;
        arguments.push_back(input);
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The message names the output as qgf would have written it: the link's name if there is
        // one, otherwise the input's own name.
        const std::string output = here.File(c.linked[0] != '\0' ? c.linked : c.input);
        EXPECT_EQ(Lines(run.err),
                  std::vector<std::string>{input + ": Ambre Quill View: Error : output [" + output +
                                           "] would replace an input file"})
            << c.name;
        EXPECT_EQ(ReadBytes(input), original) << c.name;
        EXPECT_EQ(here.Entries(), before) << c.name;
    }
}

TEST_F(QgfTest, TwoInputsOfOneOutputNameConvertOnlyTheFirst) {
    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    // 3x3 against 5x5 pixels: the size of the one output tells which of the two inputs was
    // converted.
    const std::string first = Qgf("a/photo.QGF", 3, 3);
    const std::string second = Qgf("b/photo.QGF", 5, 5);
    const QgfRun run = RunQgf({"bmp", "-o", dir.File("out"), first, second});
    // The run counts as failed although the first file was converted, since one input got no
    // output.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{second + ": Ambre Quill View: Error : output [" +
                                       dir.File("out/photo.BMP") + "] is already written from [" +
                                       first + "]"});
    EXPECT_EQ(ReadBytes(dir.File("out/photo.BMP")), ViewerBmp(first));
}

// Two names of one output are one output, however the second reaches it.
TEST_F(QgfTest, AnOutputReachedUnderAnotherNameIsStillWrittenOnlyOnce) {
    // In each case the second input leads to the bitmap of a/photo.QGF by another route.
    // `secondOutput` is the path as qgf derives it from what was typed; the message shows that
    // form and not the resolved one.
    const struct {
        const char* name;
        const char* second;  // the second input, relative to the test's folder
        const char* secondOutput;
    } cases[] = {
        // l is a link to the folder a.
        {"folderThroughALink", "l/photo.qgf", "l/photo.BMP"},
        // b/photo.BMP is a link to a/photo.BMP, which the writer replaces through it.
        {"outputThroughALink", "b/photo.QGF", "b/photo.BMP"},
        {"otherSpelling", "a/../l/./photo.qgf", "a/../l/./photo.BMP"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, because a run leaves a/photo.BMP behind and the next one
        // must start without it.
        TempDir here;
        ASSERT_EQ(mkdir(here.File("a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(here.File("b").c_str(), 0755), 0);
        ASSERT_EQ(symlink("a", here.File("l").c_str()), 0);
        // Link targets are relative to the folder that holds the link, hence "../a". At this point
        // a/photo.BMP does not exist, so the link leads nowhere until the first file is saved, and
        // the clash has to be found all the same.
        ASSERT_EQ(symlink("../a/photo.BMP", here.File("b/photo.BMP").c_str()), 0);
        const std::string first = here.File("a/photo.QGF");
        WriteBytes(first, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)));
        // The names photo.QGF and photo.qgf differ only in case and are two files here, but both
        // give photo.BMP. The three images have different sizes, so the final comparison would
        // notice if a later one had been written over the first.
        WriteBytes(here.File("a/photo.qgf"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 4)));
        WriteBytes(here.File("b/photo.QGF"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 2)));
        // The second given relative to the folder qgf runs in, the first absolute.
        const QgfRun run =
            RunQgf({"bmp", "-j", "1", first, c.second}, QgfOptions().In(here.path()));
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(Lines(run.err),
                  std::vector<std::string>{std::string(c.second) +
                                           ": Ambre Quill View: Error : output [" + c.secondOutput +
                                           "] is already written from [" + first + "]"})
            << c.name;
        EXPECT_EQ(ReadBytes(here.File("a/photo.BMP")), ViewerBmp(first)) << c.name;
    }
}

// The counter on a terminal is redrawn in place and taken away before every other line.
TEST_F(QgfTest, SeveralFilesOnATerminalShowACounterThatNoMessageShares) {
    const std::string a = Qgf("a.QGF");
    const std::string bad = dir.File("bad.QGF");
    WriteBytes(bad, FromText("not an image"));
    const std::string c = Qgf("c.QGF");
    // Carriage return moves to the first column, and ESC [ K clears from there to the end of the
    // line.
    const std::string erase = "\r\033[K";

    // With two workers the files can finish in any order, so the checks look for single pieces of
    // the output and not for the whole text.
    const QgfRun run = RunQgf({"bmp", "-j", "2", a, bad, c}, QgfOptions().ErrorOnTerminal());
    EXPECT_EQ(run.exitCode, 1);
    // The failed file counts towards the three that are done and is also named in the brackets.
    EXPECT_NE(run.err.find(erase + "qgf bmp: 3/3 (1 failed)"), std::string::npos) << run.err;
    const std::string message = bad + ": Ambre Quill View: Error : header id error";
    const size_t at = run.err.find(message);
    ASSERT_NE(at, std::string::npos) << run.err;
    // Either the first thing written, or right behind an erased line.
    EXPECT_TRUE(at == 0 || run.err.compare(at - erase.size(), erase.size(), erase) == 0) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - erase.size()), erase);  // the counter is gone

    // The counter needs both a terminal and more than one file. This run has two files but writes
    // to a pipe; the next has a terminal but one file.
    const QgfRun piped = RunQgf({"bmp", a, c});
    EXPECT_EQ(piped.err, "");
    const QgfRun single = RunQgf({"bmp", a}, QgfOptions().ErrorOnTerminal());
    EXPECT_EQ(single.err, "");
}

TEST_F(QgfTest, WorkersGiveTheSameFilesAsOneProcessAndWholeMessageLines) {
    std::vector<std::string> arguments = {"bmp", "-j", "4", "-o", dir.File("many")};
    std::vector<std::string> expectedLines;
    ASSERT_EQ(mkdir(dir.File("many").c_str(), 0755), 0);
    // Every fifth file, from p3 to p38, is cut short: 8 of the 40 fail, spread among the 32 that
    // convert, so good and bad files are handled side by side.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(i);
        if (i % 5 == 3) {
            const std::string path = dir.File(name + ".QGF");
            WriteBytes(path, CutShortQgf());
            expectedLines.push_back(path + ": Ambre Quill View: " + path +
                                    ": libpng warning: Read Error");
            arguments.push_back(path);
        } else {
            // The width grows with the index, so no two images are alike: p0 is 5x3 and p39 is
            // 44x7. An output stored under the wrong name would not match its reference.
            arguments.push_back(Qgf(name + ".QGF", 5 + i, 3 + i % 7));
        }
    }
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 1);
    // Which worker reports first is not fixed, so both lists are sorted. Whole lines are compared,
    // so two messages mixed into one line would fail here even though their order is free.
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

TEST_F(QgfTest, AnInterruptionEndsTheRunBetweenFilesAndLeavesNoTemporaryFile) {
    // This file needs no waiting, so half a second is meant to leave time for it to be finished
    // before the signal comes.
    const std::string first = Qgf("first.QGF");
    // The second file is standard input, which never ends: the run waits there.
    const QgfRun run = RunQgf({"bmp", "-j", "1", first, "-", Qgf("third.QGF")},
                              QgfOptions()
                                  .InputKeptOpen()
                                  .OutputTo(dir.File("out.bmp"))
                                  .Setting("TMPDIR=" + dir.path())
                                  .Signal(SIGTERM, 500));
    // The run ends by the signal itself and not with an exit status, so a shell that started it
    // can see that it was interrupted.
    EXPECT_EQ(run.termSignal, SIGTERM);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{"qgf: interrupted: 1 of 3 files not converted"});
    EXPECT_EQ(ReadBytes(dir.File("first.BMP")), ViewerBmp(first));
    // TMPDIR points to this folder, so a temporary file kept for standard input or output would
    // appear in the list. out.bmp is there because standard output was opened on it before qgf
    // started, not because an image was converted.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"first.BMP", "first.QGF", "out.bmp", "third.QGF"}));
}

TEST_F(QgfTest, AReaderThatGoesAwayEndsTheRunQuietly) {
    std::vector<std::string> arguments = {"info"};
    // Several files, so that there is more to print once the first line has met the closed pipe.
    for (int i = 0; i < 5; ++i) {
        arguments.push_back(Qgf("p" + std::to_string(i) + ".QGF"));
    }
    const QgfRun run = RunQgf(arguments, QgfOptions().NobodyReadingOutput());
    // The default action of SIGPIPE ends the process, as is usual for a command whose reader, such
    // as head, has finished. An error message would be noise there.
    EXPECT_EQ(run.termSignal, SIGPIPE);
    EXPECT_EQ(run.err, "");
}

// ---- The commands -------------------------------------------------------------------

struct KindCase {
    // The name becomes the file name without extension and also labels a failed check.
    const char* name;
    PngImage image;
};

// The images behind the conversion tests: colour types, bit depths, interlacing and a background.
// Rows of 5 RGB pixels take 15 bytes, which a bitmap pads to 16, while rows of 4 take 12 and need
// no padding. The callers ask for the list twice, first to write the files and then to go through
// the same names again.
std::vector<KindCase> Kinds() {
    PngImage withBackground = PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 9, 4);
    // The members are palette index, red, green, blue and grey, so the background colour is red
    // 10, green 200 and blue 30.
    withBackground.background = png_color_16{0, 10, 200, 30, 0};
    return {
        {"rgbOddWidth", PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3)},
        {"rgbDirect", PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)},
        {"rgbInterlaced", PatternImage(PNG_COLOR_TYPE_RGB, 8, 33, 17, true)},
        {"palette4", PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 9, 7)},
        {"palette8Interlaced", PatternImage(PNG_COLOR_TYPE_PALETTE, 8, 12, 10, true)},
        {"gray1", PatternImage(PNG_COLOR_TYPE_GRAY, 1, 11, 3)},
        {"gray16", PatternImage(PNG_COLOR_TYPE_GRAY, 16, 6, 5)},
        {"rgbaOnBackground", withBackground},
    };
}

TEST_F(QgfTest, BmpWritesTheViewersOwnBytes) {
    // All the kinds go through a single run, so that something left over from one image, such as a
    // palette, could show in the next.
    std::vector<std::string> arguments = {"bmp"};
    for (const KindCase& c : Kinds()) {
        const std::string path = dir.File(std::string(c.name) + ".QGF");
        WriteBytes(path, EncodeQgf(c.image));
        arguments.push_back(path);
    }
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const KindCase& c : Kinds()) {
        EXPECT_EQ(ReadBytes(dir.File(std::string(c.name) + ".BMP")),
                  ViewerBmp(dir.File(std::string(c.name) + ".QGF")))
            << c.name;
    }
}

TEST_F(QgfTest, MakeThenPngGivesBackTheOriginalPngByteForByte) {
    // Each step writes into its own folder. Were the restored files put beside the originals, they
    // would replace them, and the comparison would read one file twice.
    ASSERT_EQ(mkdir(dir.File("qgf").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("png").c_str(), 0755), 0);
    std::vector<std::string> make = {"make", "-o", dir.File("qgf")};
    std::vector<std::string> png = {"png", "-o", dir.File("png")};
    for (const KindCase& c : Kinds()) {
        WriteBytes(dir.File(std::string(c.name) + ".png"), EncodePng(c.image));
        make.push_back(dir.File(std::string(c.name) + ".png"));
        png.push_back(dir.File("qgf/" + std::string(c.name) + ".QGF"));
    }
    // Has to finish first, since the files it writes are the inputs of the png run.
    EXPECT_EQ(RunQgf(make).exitCode, 0);
    const QgfRun restored = RunQgf(png);
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    for (const KindCase& c : Kinds()) {
        const Bytes original = ReadBytes(dir.File(std::string(c.name) + ".png"));
        const Bytes qgf = ReadBytes(dir.File("qgf/" + std::string(c.name) + ".QGF"));
        // The file in the middle is checked as well: errors in make and png that cancel each other
        // out would otherwise go unnoticed.
        EXPECT_EQ(qgf, PngToQgf(original)) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("png/" + std::string(c.name) + ".png")), original) << c.name;
    }
}

TEST_F(QgfTest, MakeThenBmpShowsThePixelsThatPillowReadsInThePng) {
    std::vector<std::string> make = {"make"};
    std::vector<std::string> bmp = {"bmp"};
    // The script gets its files in pairs, each bitmap followed by the PNG it was made from. Pillow
    // supplies the expected pixels here, so a mistake shared by qgf and the viewer's own code
    // would still be found.
    std::string command = "/usr/bin/python3 " AQ_TEST_SOURCE_DIR "/support/same_pixels.py";
    for (const KindCase& c : Kinds()) {
        if (std::strcmp(c.name, "rgbaOnBackground") == 0 || std::strcmp(c.name, "gray16") == 0) {
            continue;  // Pillow neither composes onto bKGD nor cuts 16 bits the same way
        }
        const std::string png = dir.File(std::string(c.name) + ".png");
        WriteBytes(png, EncodePng(c.image));
        make.push_back(png);
        bmp.push_back(dir.File(std::string(c.name) + ".QGF"));
        // The quotes keep the shell from splitting a path that contains a space.
        command += " '" + dir.File(std::string(c.name) + ".BMP") + "' '" + png + "'";
    }
    // make writes x.QGF beside x.png, which is where the arguments of the bmp run already point.
    EXPECT_EQ(RunQgf(make).exitCode, 0);
    const QgfRun run = RunQgf(bmp);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

struct RefusalCase {
    const char* name;
    Bytes content;
};

TEST_F(QgfTest, MakeRefusesAnythingButAPngThatBeginsWithA13ByteIhdr) {
    const Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3));
    // A PNG has 8 bytes of signature, then the first chunk's length in bytes 8 to 11, most
    // significant first, and its type in bytes 12 to 15. Setting byte 11 turns the length 13 into
    // 14, and the copy behind it changes the type alone. Each variant thus breaks a single rule
    // and keeps the rest of a valid file.
    Bytes longHeader = png;
    longHeader[11] = 14;
    Bytes otherChunk = png;
    std::memcpy(&otherChunk[12], "tEXt", 4);
    Bytes badSignature = png;
    badSignature[1] = 'p';
    const RefusalCase cases[] = {
        {"empty", {}},
        {"text", FromText("just some words, long enough to fill a header")},
        {"signatureOnly", Bytes(png.begin(), png.begin() + 8)},
        {"headerWithoutIhdrData", Bytes(png.begin(), png.begin() + 20)},
        {"ihdrOf14Bytes", longHeader},
        {"firstChunkNotIhdr", otherChunk},
        {"badSignature", badSignature},
        {"alreadyQgf", PngToQgf(png)},
    };
    // The message is the same for every case, since make checks the start of the file against one
    // rule. A cut after 20 bytes has the IHDR length and type but 4 of its 13 data bytes, and the
    // QGF case shows that make cannot be applied twice.
    for (const RefusalCase& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".png");
        WriteBytes(path, c.content);
        const QgfRun run = RunQgf({"make", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(
            Lines(run.err),
            std::vector<std::string>{path + ": Ambre Quill View: Error : not a PNG file whose "
                                            "first chunk is a 13-byte IHDR"})
            << c.name;
        EXPECT_FALSE(Exists(dir.File(std::string(c.name) + ".QGF"))) << c.name;
    }
}

TEST_F(QgfTest, PngRefusesAFileWithoutTheMagicAndNeverDecodes) {
    const Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3));
    // A complete QGF file but for the case of its first letter, so the magic has to match exactly.
    Bytes lowerCase = PngToQgf(png);
    lowerCase[0] = 'q';
    const RefusalCase cases[] = {
        {"empty", {}},
        {"png", png},
        {"lowerCaseMagic", lowerCase},
        {"magicOnly", FromText("QueltGF")},
    };
    for (const RefusalCase& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".QGF");
        WriteBytes(path, c.content);
        const QgfRun run = RunQgf({"png", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{path + ": Ambre Quill View: Error : "
                                                                  "header id error"})
            << c.name;
        EXPECT_FALSE(Exists(dir.File(std::string(c.name) + ".png"))) << c.name;
    }
    // Image data that no decoder accepts still goes through both ways unchanged.
    Bytes broken = png;
    // The 8 bytes skipped are the chunk's length and type; the compressed data begins behind them.
    const size_t data = FindChunk(broken, "IDAT") + 8;
    // The low four bits of the first data byte name the compression method, 8 for deflate. In 0xEE
    // they are 14, so zlib rejects the data at its first byte.
    std::memset(&broken[data], 0xEE, 6);
    WriteBytes(dir.File("broken.png"), broken);
    EXPECT_EQ(RunQgf({"make", dir.File("broken.png")}).exitCode, 0);
    // Without this the last check could read the file the test wrote itself, and would pass even
    // if png had written nothing.
    std::remove(dir.File("broken.png").c_str());
    EXPECT_EQ(RunQgf({"png", dir.File("broken.QGF")}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("broken.png")), broken);
}

TEST_F(QgfTest, OutputsGoBesideTheInputOrIntoTheDirectoryOfO) {
    ASSERT_EQ(mkdir(dir.File("in.d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    // Only the last extension is replaced, so my.photo.v2.QGF keeps ".v2". The other name has none
    // and gets one appended; the dot in the folder "in.d" must not be mistaken for the start of
    // its extension.
    const std::string dotted = Qgf("in.d/my.photo.v2.QGF");
    const std::string bare = Qgf("in.d/noextension");
    EXPECT_EQ(RunQgf({"bmp", dotted, bare}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("in.d/my.photo.v2.BMP")));
    EXPECT_TRUE(Exists(dir.File("in.d/noextension.BMP")));
    // The slash at the end of the folder must not matter. The file made here is also the input of
    // the make run that ends this test.
    EXPECT_EQ(RunQgf({"png", "-o", dir.File("out") + "/", dotted}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("out/my.photo.v2.png")));
    // A folder that is not there yet is made, with the folders above it.
    EXPECT_EQ(RunQgf({"bmp", "-o", dir.File("new/deeper"), dotted}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("new/deeper/my.photo.v2.BMP")));
    // One that cannot be made fails the run before any file is read.
    const std::string under = dir.File("in.d/noextension") + "/sub";
    // noextension is a regular file, so no folder can be made below it. The message names that
    // file, the part of the path that stands in the way, and not the whole folder that was asked
    // for.
    const QgfRun refused = RunQgf({"bmp", "-o", under, dotted});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "qgf: cannot make the folder [" + dir.File("in.d/noextension") +
                               "]: Not a directory\n");
    // A relative name stays relative to where qgf runs.
    EXPECT_EQ(RunQgf({"make", "my.photo.v2.png"}, QgfOptions().In(dir.File("out"))).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("out/my.photo.v2.QGF")));
}

// Only regular files hold images, and qgf reads a pipe only through "-": anything else
// named fails as a file that cannot be opened, without waiting for it.
TEST_F(QgfTest, InputsThatAreNoRegularFilesFailAsFilesThatCannotBeOpened) {
    // Opening a pipe for reading normally waits for a writer. A qgf that opened it that way would
    // hang here until the timeout ends the run.
    const std::string fifo = dir.File("pipe.in");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // no writer ever comes
    ASSERT_EQ(mkdir(dir.File("folder.in").c_str(), 0755), 0);
    // Three kinds of file that are not regular: a pipe that would block, a folder, and a device
    // that can be read without end.
    const std::string inputs[] = {fifo, dir.File("folder.in"), "/dev/zero"};
    for (const char* command : {"bmp", "png", "make", "info"}) {
        for (const std::string& input : inputs) {
            std::vector<std::string> arguments = {command, input};
            // info has no option -o and would fail with a usage error, status 2, so it gets none.
            // For the others the option goes right behind the command word.
            if (std::strcmp(command, "info") != 0) {
                arguments.insert(arguments.begin() + 1, {"-o", dir.path()});  // not into /dev
            }
            const QgfRun run = RunQgf(arguments, QgfOptions().Timeout(10000));
            EXPECT_EQ(run.exitCode, 1) << command << " " << input;
            const std::string box = "File Not Found : at open read file [" + input + "]";
            EXPECT_EQ(Lines(run.err),
                      std::vector<std::string>{input + ": Ambre Quill View: " + box})
                << command << " " << input;
            // info reports a failure twice: on standard output, to keep one line for each file,
            // and on standard error like the other commands.
            if (std::strcmp(command, "info") == 0) {
                EXPECT_EQ(run.out, input + "\t-\t-\t-\t-\t-\t" + box + "\n");
            }
        }
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.in", "pipe.in"}));
}

// Every file below `root`, folders included, by path.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        paths.push_back(entry.path().string());
    }
    // The iterator gives entries in no particular order; sorting lets two snapshots of one tree be
    // compared with ==.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A chain of new folders from `root` on, whose path is `length` bytes long.
std::string DeepFolder(const std::string& root, size_t length) {
    std::string path = root;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    // Each turn adds a slash and up to 200 bytes, which stays below the limit of 255 for one name.
    // From a root of 20 bytes to a length of 1100, the path grows to 221, 422, 623, 824 and 1025,
    // and a last name of 74 bytes fills it up. A path one byte short is left so, as a slash alone
    // would add no folder.
    while (path.size() + 1 < length) {
        path += "/" + std::string(std::min<size_t>(200, length - path.size() - 1), 'd');
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
    }
    return path;
}

// A path that no buffer or system call takes whole is refused before anything is written:
// cutting it would put the output into another folder, or under another name.
TEST_F(QgfTest, AnOutputPathTooLongToKeepWholeIsRefusedAndNothingIsWritten) {
    const std::string deep = DeepFolder(dir.File("in"), 1100);
    const std::string inDeep = deep + "/photo.QGF";
    // With a PATH_MAX of 4096 this folder's path has 3996 bytes and can still be used by itself. A
    // slash, the 140 letters of longBase and ".png" add 145, which makes 4141, so only the two
    // joined are too long.
    const std::string outDeep = DeepFolder(dir.File("out"), PATH_MAX - 100);
    const std::string longBase = dir.File(std::string(140, 'b') + ".QGF");
    // The input's name has 253 + 2 = 255 bytes, the longest that is allowed, so the file can be
    // made. With ".BMP" in place of ".Q" it would have 257.
    const std::string longName = dir.File(std::string(253, 'n') + ".Q");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string refusal;
    } cases[] = {
        {"inputFolderBeyondPathBuffer", {"bmp"}, inDeep, "path too long [" + inDeep + "]"},
        {"outputFolderAndNameBeyondPathMax",
         {"png", "-o", outDeep},
         longBase,
         "output path too long [" + outDeep + "/" + std::string(140, 'b') + ".png]"},
        {"nameBeyondNameMax",
         {"bmp"},
         longName,
         "output name too long [" + dir.File(std::string(253, 'n') + ".BMP") + "]"},
    };
    for (const auto& c : cases) {
        WriteBytes(c.input, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)));
        // Taken after the input is written. The input is a valid image, so nothing but the length
        // of a path stands against its conversion.
        const std::vector<std::string> before = Tree(dir.path());
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.input);
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The box shows as much of the detail as its message text holds.
        const std::string detail = c.refusal.substr(0, kMessageTextSize - 1);
        EXPECT_EQ(Lines(run.err),
                  std::vector<std::string>{c.input + ": Ambre Quill View: Error : " + detail})
            << c.name;
        // The whole tree is compared and not just the target folder, because a path that was cut
        // could have put the output at any depth.
        EXPECT_EQ(Tree(dir.path()), before) << c.name;
    }
}

TEST_F(QgfTest, StandardInputAndOutputTakeTheFileThroughPipes) {
    const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 13, 9, true);
    const std::string qgf = dir.File("a.QGF");
    WriteBytes(qgf, EncodeQgf(image));
    const std::string png = Text(EncodePng(image));

    // TMPDIR points to the test's folder, so that the listing further down would show a temporary
    // file left by this run.
    const QgfRun bmp = RunQgf(
        {"bmp", "-"}, QgfOptions().Input(Text(ReadBytes(qgf))).Setting("TMPDIR=" + dir.path()));
    EXPECT_EQ(bmp.exitCode, 0) << bmp.err;
    EXPECT_EQ(FromText(bmp.out), ViewerBmp(qgf));
    // The three runs form a chain: the bytes that make writes to its standard output are the input
    // of both png and info.
    const QgfRun made = RunQgf({"make", "-"}, QgfOptions().Input(png));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(FromText(made.out), ReadBytes(qgf));
    const QgfRun restored = RunQgf({"png", "-"}, QgfOptions().Input(made.out));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, png);
    const QgfRun info = RunQgf({"info", "-"}, QgfOptions().Input(made.out));
    // On standard output the input is called "-", as it was given; messages on standard error call
    // it "(standard input)".
    EXPECT_EQ(info.out, "-\t13\t9\t8\tRGB\tAdam7\tok\n");
    // The temporary files of standard input and output are gone.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.QGF"});

    // The magic is right but the rest is plain text. Nothing may reach standard output, since a
    // reader of the pipe could not tell part of an image from a whole one.
    const QgfRun bad = RunQgf({"bmp", "-"}, QgfOptions().Input("QueltGF but nothing more"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    ASSERT_EQ(Lines(bad.err).size(), 1u) << bad.err;
    EXPECT_EQ(bad.err.rfind("(standard input): Ambre Quill View: ", 0), 0u) << bad.err;
}

TEST_F(QgfTest, ImagesAreNeverWrittenToATerminal) {
    const std::string qgf = Qgf("a.QGF");
    for (const char* command : {"bmp", "png"}) {
        // The input is a good image, so the terminal is the only reason for the refusal. `out`
        // then holds what the terminal received, which must be nothing.
        const QgfRun run =
            RunQgf({command, "-"}, QgfOptions().Input(Text(ReadBytes(qgf))).OutputOnTerminal());
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(Lines(run.err),
                  std::vector<std::string>{"(standard input): Ambre Quill View: Error : standard "
                                           "output is a terminal: redirect it to a file or a pipe"})
            << command;
    }
}

TEST_F(QgfTest, InfoPrintsOneLineAFileWithTheHeaderAndTheOutcome) {
    // The fields are width, height, bit depth, colour type, interlacing and outcome. They describe
    // the file's header and not the decoded picture, so the 16-bit grey image is listed with 16.
    // For a file without a QGF header all five are dashes, whereas the cut one still shows its
    // own.
    const struct {
        const char* name;
        Bytes content;
        std::string fields;  // behind the path
    } cases[] = {
        {"rgb.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 21, 4)),
         "21\t4\t8\tRGB\tnone\tok"},
        {"palette.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 9, 7, true)),
         "9\t7\t4\tpalette\tAdam7\tok"},
        {"grey.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_GRAY, 16, 3, 2)),
         "3\t2\t16\tgrey\tnone\tok"},
        {"rgba.QGF", EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 2)),
         "2\t2\t8\tRGB+alpha\tnone\tok"},
        {"cut.QGF", CutShortQgf(), "20\t20\t8\tRGB\tnone\t"},
        {"plain.png", EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)),
         "-\t-\t-\t-\t-\tError : header id error"},
    };
    std::vector<std::string> arguments = {"info"};
    for (const auto& c : cases) {
        WriteBytes(dir.File(c.name), c.content);
        arguments.push_back(dir.File(c.name));
    }
    // Not among the cases, because those are all written to disk first.
    arguments.push_back(dir.File("missing.QGF"));
    const QgfRun run = RunQgf(arguments);
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(dir.File(c.name) + "\t" + c.fields);
    }
    // The outcome of cut.QGF contains its full path, which the table cannot hold, so it is added
    // here. The index 4 is its place in the table and has to follow if the cases are moved.
    expected[4] += dir.File("cut.QGF") + ": libpng warning: Read Error";
    expected.push_back(dir.File("missing.QGF") +
                       "\t-\t-\t-\t-\t-\tFile Not Found : at open read "
                       "file [" +
                       dir.File("missing.QGF") + "]");
    EXPECT_EQ(Lines(run.out), expected);
    // The three are the cut file, the plain PNG and the missing file.
    EXPECT_EQ(Lines(run.err).size(), 3u) << run.err;        // each failure on standard error too
    EXPECT_TRUE(dir.Entries().size() == std::size(cases));  // info writes no file
}

}  // namespace
