// The names qgf writes under, run as a user runs it: where outputs go, that no output
// replaces an input or another output of the run under any of its names, paths too long to
// keep whole, and names shown with their control characters escaped.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfNames : public QgfFixture {};

// The control bytes of a text, but for those it holds as its own layout.
std::string ControlBytesIn(const std::string& text, const std::string& layout) {
    std::string found;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && layout.find(c) == std::string::npos) {
            found += c;
        }
    }
    return found;
}

// Names can hold any byte but '/' and NUL. Whatever qgf prints of one shows its control
// characters escaped, so that none reaches the terminal to act there.
TEST_F(QgfNames, ControlCharactersInNamesAreShownEscaped) {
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
        png.push_back(dir.File(std::string(c.name) + " missing"));
        const std::string shown = dir.File(std::string(c.shown) + ".QGF");
        shownErrors.push_back(shown + ": Error : header id error");
        shownInfo.push_back(shown + "\t-\t-\t-\t-\t-\tError : header id error" + kNoChunkFacts);
        const std::string missing = dir.File(std::string(c.shown) + " missing");
        shownMissing.push_back(missing + ": File Not Found : at open read file [" + missing + "]");
    }
    const QgfRun converted = RunQgf(bmp);
    EXPECT_EQ(Lines(converted.err), shownErrors);
    const QgfRun listed = RunQgf(info);
    EXPECT_EQ(Lines(listed.out), shownInfo);
    const QgfRun opened = RunQgf(png);
    EXPECT_EQ(Lines(opened.err), shownMissing);
    const QgfRun typed = RunQgf({"\x1b]0;owned\x07", "x"});
    EXPECT_EQ(Lines(typed.err)[0], "qgf: unknown command '\\x1b]0;owned\\x07'");
    for (const QgfRun* run : {&converted, &opened, &typed}) {
        EXPECT_EQ(ControlBytesIn(run->err, "\n"), "") << run->err;
    }
    EXPECT_EQ(ControlBytesIn(listed.out, "\n\t"), "") << listed.out;
}

struct OverwriteCase {
    const char* name;
    std::vector<std::string> command;
    const char* input;   // made as a QGF, or for make a PNG file
    const char* link;    // not empty: made as a link of this kind to the input
    const char* linked;  // the link's name, which is the output's name
};

TEST_F(QgfNames, AnOutputNeverReplacesAnInput) {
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
        const Bytes original = c.command[0] == "make" ? EncodePng(image) : EncodeQgf(image);
        WriteBytes(input, original);
        if (std::strcmp(c.link, "symbolic") == 0) {
            ASSERT_EQ(symlink(input.c_str(), here.File(c.linked).c_str()), 0);
        } else if (std::strcmp(c.link, "hard") == 0) {
            ASSERT_EQ(link(input.c_str(), here.File(c.linked).c_str()), 0);
        }
        const std::vector<std::string> before = here.Entries();
        std::vector<std::string> arguments = c.command;
        arguments.push_back(input);
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::string output = here.File(c.linked[0] != '\0' ? c.linked : c.input);
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{input + ": Error : output [" + output +
                                                           "] would replace an input file"})
            << c.name;
        EXPECT_EQ(ReadBytes(input), original) << c.name;
        EXPECT_EQ(here.Entries(), before) << c.name;
    }
}

TEST_F(QgfNames, TwoInputsOfOneOutputNameConvertOnlyTheFirst) {
    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    const std::string first = Qgf("a/photo.QGF", 3, 3);
    const std::string second = Qgf("b/photo.QGF", 5, 5);
    const QgfRun run = RunQgf({"bmp", "-o", dir.File("out"), first, second});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{second + ": Error : output [" + dir.File("out/photo.BMP") +
                                       "] is already written from [" + first + "]"});
    EXPECT_EQ(ReadBytes(dir.File("out/photo.BMP")), ViewerBmp(first));
}

// Two names of one output are one output, however the second reaches it.
TEST_F(QgfNames, AnOutputReachedUnderAnotherNameIsStillWrittenOnlyOnce) {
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
        TempDir here;
        ASSERT_EQ(mkdir(here.File("a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(here.File("b").c_str(), 0755), 0);
        ASSERT_EQ(symlink("a", here.File("l").c_str()), 0);
        ASSERT_EQ(symlink("../a/photo.BMP", here.File("b/photo.BMP").c_str()), 0);
        const std::string first = here.File("a/photo.QGF");
        WriteBytes(first, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3)));
        WriteBytes(here.File("a/photo.qgf"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 4)));
        WriteBytes(here.File("b/photo.QGF"), EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 2)));
        // The second given relative to the folder qgf runs in, the first absolute.
        const QgfRun run =
            RunQgf({"bmp", "-j", "1", first, c.second}, QgfOptions().In(here.path()));
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(
            Lines(run.err),
            std::vector<std::string>{std::string(c.second) + ": Error : output [" + c.secondOutput +
                                     "] is already written from [" + first + "]"})
            << c.name;
        EXPECT_EQ(ReadBytes(here.File("a/photo.BMP")), ViewerBmp(first)) << c.name;
    }
}

TEST_F(QgfNames, OutputsGoBesideTheInputOrIntoTheDirectoryOfO) {
    ASSERT_EQ(mkdir(dir.File("in.d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    const std::string dotted = Qgf("in.d/my.photo.v2.QGF");
    const std::string bare = Qgf("in.d/noextension");
    EXPECT_EQ(RunQgf({"bmp", dotted, bare}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("in.d/my.photo.v2.BMP")));
    EXPECT_TRUE(Exists(dir.File("in.d/noextension.BMP")));
    EXPECT_EQ(RunQgf({"png", "-o", dir.File("out") + "/", dotted}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("out/my.photo.v2.png")));
    // A folder that is not there yet is made, with the folders above it.
    EXPECT_EQ(RunQgf({"bmp", "-o", dir.File("new/deeper"), dotted}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("new/deeper/my.photo.v2.BMP")));
    // One that cannot be made fails the run before any file is read.
    const std::string under = dir.File("in.d/noextension") + "/sub";
    const QgfRun refused = RunQgf({"bmp", "-o", under, dotted});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "qgf: cannot make the folder [" + dir.File("in.d/noextension") +
                               "]: Not a directory\n");
    // A relative name stays relative to where qgf runs.
    EXPECT_EQ(RunQgf({"make", "my.photo.v2.png"}, QgfOptions().In(dir.File("out"))).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("out/my.photo.v2.QGF")));
}

// Every file below `root`, folders included, by path.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A chain of new folders from `root` on, whose path is `length` bytes long.
std::string DeepFolder(const std::string& root, size_t length) {
    std::string path = root;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    while (path.size() + 1 < length) {
        path += "/" + std::string(std::min<size_t>(200, length - path.size() - 1), 'd');
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
    }
    return path;
}

// A path that no buffer or system call takes whole is refused before anything is written:
// cutting it would put the output into another folder, or under another name.
TEST_F(QgfNames, AnOutputPathTooLongToKeepWholeIsRefusedAndNothingIsWritten) {
    const std::string deep = DeepFolder(dir.File("in"), 1100);
    const std::string inDeep = deep + "/photo.QGF";
    const std::string outDeep = DeepFolder(dir.File("out"), PATH_MAX - 100);
    const std::string longBase = dir.File(std::string(140, 'b') + ".QGF");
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
        const std::vector<std::string> before = Tree(dir.path());
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.input);
        const QgfRun run = RunQgf(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The box shows as much of the detail as its message text holds.
        const std::string detail = c.refusal.substr(0, kMessageTextSize - 1);
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.input + ": Error : " + detail})
            << c.name;
        EXPECT_EQ(Tree(dir.path()), before) << c.name;
    }
}

}  // namespace
