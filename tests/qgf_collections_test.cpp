// qgf over collections, run as a user runs it: folders walked with -r and their files taken
// by their magic, the tree kept under -o, names read from lists (by line, or between NUL
// bytes as find -print0 writes them), and what is done already skipped with -n and -u.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfCollections : public QgfFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(dir.File("tree").c_str(), 0755), 0);
        for (const char* folder : {"tree/2024", "tree/2025", "tree/2025/deep"}) {
            ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);
        }
    }

    // A QGF file under the test's folder, of a size of its own, so that outputs differ.
    std::string At(const std::string& name, uint32_t width) { return Qgf(name, width, 3); }

    // The tree of most tests: same names in two folders, a file known by its magic alone,
    // and files whose names say QGF but whose bytes do not.
    void MakeTree() {
        At("tree/2024/a.QGF", 5);
        At("tree/2025/a.QGF", 6);
        At("tree/2025/deep/b.qgf", 7);
        At("tree/noext", 8);
        WriteBytes(dir.File("tree/text.QGF"), FromText("not an image, whatever its name"));
        WriteBytes(dir.File("tree/empty.QGF"), {});
        WriteBytes(dir.File("tree/picture.png"),
                   EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 4, 4)));
    }

    // Each output of MakeTree's QGF files, by its path below the folder walked.
    void ExpectTreeConverted(const std::string& out) {
        EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"2024/a.BMP", "2025/a.BMP",
                                                             "2025/deep/b.BMP", "noext.BMP"}));
        for (const char* name : {"2024/a", "2025/a"}) {
            EXPECT_EQ(ReadBytes(out + "/" + name + ".BMP"),
                      ViewerBmp(dir.File(std::string("tree/") + name + ".QGF")))
                << name;
        }
        EXPECT_EQ(ReadBytes(out + "/2025/deep/b.BMP"), ViewerBmp(dir.File("tree/2025/deep/b.qgf")));
        EXPECT_EQ(ReadBytes(out + "/noext.BMP"), ViewerBmp(dir.File("tree/noext")));
    }
};

TEST_F(QgfCollections, AFolderWithRTakesItsQgfFilesByTheirMagicAndKeepsItsTreeUnderO) {
    MakeTree();
    const QgfRun run = RunQgf({"bmp", "-r", "-o", dir.File("out"), dir.File("tree")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectTreeConverted(dir.File("out"));

    // Without -o each output goes beside its input; make takes the PNG files alone.
    EXPECT_EQ(RunQgf({"bmp", "-R", dir.File("tree/2025")}).exitCode, 0);
    EXPECT_TRUE(Exists(dir.File("tree/2025/a.BMP")));
    EXPECT_TRUE(Exists(dir.File("tree/2025/deep/b.BMP")));
    const QgfRun made = RunQgf({"make", "--recursive", "-o", dir.File("made"), dir.File("tree")});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(FilesUnder(dir.File("made")), std::vector<std::string>{"picture.QGF"});

    // A folder without -r says what would take it.
    const QgfRun flat = RunQgf({"bmp", "-o", dir.File("flat"), dir.File("tree")});
    EXPECT_EQ(flat.exitCode, 1);
    EXPECT_EQ(Lines(flat.err),
              std::vector<std::string>{dir.File("tree") + ": Error : [" + dir.File("tree") +
                                       "] is a folder: -r takes the QGF files under it"});
}

// The same tree gives the same run everywhere: its folders are taken in the order of their
// names' bytes, whatever order the file system keeps them in.
TEST_F(QgfCollections, AFoldersFilesComeInTheOrderOfTheirNamesBytes) {
    std::vector<std::string> names;
    for (const char* name : {"Z.QGF", "a.QGF", "B.qgf", "_.QGF", "b.QGF", "0.QGF", "\xc3\xa9.QGF",
                             "aa.QGF", "A.QGF", "z.QGF", "~.QGF", "9.QGF", "m.QGF", "M.QGF"}) {
        At(std::string("tree/2024/") + name, 4);
        names.push_back(dir.File(std::string("tree/2024/") + name));
    }
    At("tree/1.QGF", 4);
    At("tree/3.QGF", 4);
    std::vector<std::string> expected = {dir.File("tree/1.QGF")};
    std::sort(names.begin(), names.end());
    expected.insert(expected.end(), names.begin(), names.end());  // "2024" between 1 and 3
    expected.push_back(dir.File("tree/3.QGF"));
    const QgfRun run = RunQgf({"info", "-r", dir.File("tree")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> listed;
    for (const std::string& line : Lines(run.out)) {
        listed.push_back(line.substr(0, line.find('\t')));
    }
    EXPECT_EQ(listed, expected);
}

// A FIFO or a device in a tree would make a run wait for ever: only regular files are
// taken, and links only with -L, which also walks a folder that leads back above itself
// once only.
TEST_F(QgfCollections, ATreeNeverWaitsOnWhatIsInItAndFollowsLinksOnlyWithL) {
    At("tree/real.QGF", 5);
    At("outside.QGF", 6);
    ASSERT_EQ(mkdir(dir.File("other").c_str(), 0755), 0);
    At("other/c.QGF", 7);
    ASSERT_EQ(mkfifo(dir.File("tree/fifo.QGF").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.File("tree/zero.QGF").c_str()), 0);
    ASSERT_EQ(symlink("../outside.QGF", dir.File("tree/link.QGF").c_str()), 0);
    ASSERT_EQ(symlink("../other", dir.File("tree/folderlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.File("tree/dangling.QGF").c_str()), 0);

    const QgfRun plain =
        RunQgf({"bmp", "-r", "-o", dir.File("out"), dir.File("tree")}, QgfOptions().Timeout(20000));
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(FilesUnder(dir.File("out")), std::vector<std::string>{"real.BMP"});

    const QgfRun followed =
        RunQgf({"bmp", "-r", "-L", "-o", dir.File("followed"), dir.File("tree")},
               QgfOptions().Timeout(20000));
    EXPECT_EQ(followed.exitCode, 0) << followed.err;
    EXPECT_EQ(followed.err, "");
    EXPECT_EQ(FilesUnder(dir.File("followed")),
              (std::vector<std::string>{"folderlink/c.BMP", "link.BMP", "real.BMP"}));
    EXPECT_EQ(ReadBytes(dir.File("followed/link.BMP")), ViewerBmp(dir.File("outside.QGF")));

    ASSERT_EQ(symlink("..", dir.File("tree/2024/up").c_str()), 0);
    const QgfRun looped = RunQgf({"bmp", "-rL", "-o", dir.File("looped"), dir.File("tree")},
                                 QgfOptions().Timeout(20000));
    EXPECT_EQ(looped.exitCode, 1);
    EXPECT_EQ(Lines(looped.err),
              std::vector<std::string>{dir.File("tree/2024/up") +
                                       ": Error : file system loop: it is the folder [" +
                                       dir.File("tree") + "] above it, which is walked once only"});
    EXPECT_EQ(FilesUnder(dir.File("looped")),
              (std::vector<std::string>{"folderlink/c.BMP", "link.BMP", "real.BMP"}));
}

TEST_F(QgfCollections, AFolderThatCannotBeReadIsOneFailureAndTheRestIsConverted) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "a folder's permissions do not hold for root";
    }
    At("tree/2024/a.QGF", 5);
    At("tree/2025/a.QGF", 6);
    ASSERT_EQ(chmod(dir.File("tree/2024").c_str(), 0), 0);
    const QgfRun run = RunQgf({"bmp", "-r", "-o", dir.File("out"), dir.File("tree")});
    chmod(dir.File("tree/2024").c_str(), 0755);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{dir.File("tree/2024") + ": Error : cannot read the folder: "
                                                               "Permission denied"});
    EXPECT_EQ(FilesUnder(dir.File("out")), std::vector<std::string>{"2025/a.BMP"});
}

// A list's names keep their folders under -o, as rsync's --files-from and find | cpio -p
// keep them; a name is every byte between two separators.
TEST_F(QgfCollections, AListGivesItsFilesByLineOrBetweenNulBytesAndKeepsTheirFolders) {
    At("tree/2024/a.QGF", 5);
    At("tree/2025/a.QGF", 6);
    At("tree/sp ace.QGF", 7);
    At("tree/new\nline.QGF", 8);
    WriteBytes(dir.File("lines.txt"),
               FromText("tree/2024/a.QGF\n./tree/2025/a.QGF\n\ntree/sp ace.QGF\n"));
    const QgfRun byLine =
        RunQgf({"bmp", "--files-from", "lines.txt", "-o", "out"}, QgfOptions().In(dir.path()));
    EXPECT_EQ(byLine.exitCode, 0) << byLine.err;
    EXPECT_EQ(FilesUnder(dir.File("out")),
              (std::vector<std::string>{"tree/2024/a.BMP", "tree/2025/a.BMP", "tree/sp ace.BMP"}));
    EXPECT_EQ(ReadBytes(dir.File("out/tree/2025/a.BMP")), ViewerBmp(dir.File("tree/2025/a.QGF")));

    // Between NUL bytes a line break is part of a name; an absolute name loses its "/" and a
    // leading "../" its climb, so that nothing lands outside the folder.
    const std::string absolute = dir.File("tree/2024/a.QGF");
    const std::string nul = std::string("tree/new\nline.QGF") + '\0' + absolute + '\0';
    const QgfRun byNul = RunQgf({"bmp", "--files-from", "-", "-0", "-o", "nul"},
                                QgfOptions().In(dir.path()).Input(nul));
    EXPECT_EQ(byNul.exitCode, 0) << byNul.err;
    EXPECT_EQ(FilesUnder(dir.File("nul")),
              (std::vector<std::string>{absolute.substr(1, absolute.size() - 4) + "BMP",
                                        "tree/new\nline.BMP"}));

    // Without -o, beside each file; a file the list names again, under another spelling of
    // its path, is taken once.
    const QgfRun beside = RunQgf({"png", dir.File("tree/2025/a.QGF"), "--files-from=lines.txt"},
                                 QgfOptions().In(dir.path()));
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(beside.err, "");
    EXPECT_TRUE(Exists(dir.File("tree/2024/a.png")));
    EXPECT_TRUE(Exists(dir.File("tree/2025/a.png")));
    EXPECT_TRUE(Exists(dir.File("tree/sp ace.png")));

    // An empty list is nothing to do.
    const QgfRun none = RunQgf({"bmp", "--files-from", "/dev/null"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.err, "");
}

struct BadListCase {
    const char* name;
    std::string list;  // --files-from's value
    std::string input;
    std::string complaint;
};

TEST_F(QgfCollections, AListThatIsNoListSaysWhyAndConvertsNothing) {
    const std::string a = At("a.QGF", 5);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    const BadListCase cases[] = {
        {"missing", dir.File("missing.txt"), "", "No such file or directory"},
        {"folder", dir.File("folder"), "", "a folder is no list of names"},
        {"endlessDevice", "/dev/zero", "", "a device is no list of names"},
        {"nulWithoutMinus0", "-", a + std::string(1, '\0') + a,
         "line 1 holds a NUL byte: names "
         "separated by NUL need -0 (--null)"},
        {"halfARecord", "-", "{\"input\":\"" + a + "\",\"outp\n", "line 1 begins as a record"},
    };
    for (const BadListCase& c : cases) {
        const QgfRun run = RunQgf({"bmp", "--files-from", c.list, "-o", dir.File("out")},
                                  QgfOptions().Input(c.input).Timeout(20000));
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << run.err;
        EXPECT_EQ(lines[0].rfind("qgf: --files-from " + c.list + ": ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.complaint), std::string::npos) << lines[0];
        EXPECT_FALSE(Exists(dir.File("out"))) << c.name;
    }
}

// find lists all it meets, folders, FIFOs and files whatever their bytes; given with -r, its
// list converts what -r converts, each file once.
TEST_F(QgfCollections, FindsWholeListingThroughRConvertsWhatRDoesEachFileOnce) {
    MakeTree();
    ASSERT_EQ(mkfifo(dir.File("tree/2024/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("2024", dir.File("tree/link").c_str()), 0);
    const std::string find = "cd '" + dir.path() + "' && find tree -print0 > list";
    ASSERT_EQ(std::system(find.c_str()), 0);
    const QgfRun run =
        RunQgf({"bmp", "--files-from", "list", "-0", "-r", "-o", "out", "--log", "run.log"},
               QgfOptions().In(dir.path()).Timeout(20000));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectTreeConverted(dir.File("out/tree"));
    EXPECT_EQ(Lines(Text(ReadBytes(dir.File("run.log")))).size(), 4u);  // a record a file
}

TEST_F(QgfCollections, NoClobberAndUpdateSkipWhatIsDoneAndTheLogSaysSo) {
    const std::string a = At("a.QGF", 5);
    const std::string b = At("b.QGF", 6);
    const std::string c = At("c.QGF", 7);
    ASSERT_EQ(RunQgf({"bmp", "-o", dir.File("out"), a, b}).exitCode, 0);
    WriteBytes(dir.File("out/a.BMP"), FromText("kept"));

    const QgfRun noClobber =
        RunQgf({"bmp", "-n", "--log", dir.File("n.log"), "-o", dir.File("out"), a, b, c});
    EXPECT_EQ(noClobber.exitCode, 0) << noClobber.err;
    EXPECT_EQ(Text(ReadBytes(dir.File("out/a.BMP"))), "kept");
    EXPECT_EQ(ReadBytes(dir.File("out/c.BMP")), ViewerBmp(c));
    const std::string log = Text(ReadBytes(dir.File("n.log")));
    for (const std::string& skipped : {a, b}) {
        const std::string record =
            "{\"input\":\"" + skipped + "\",\"output\":\"" +
            dir.File("out/" + skipped.substr(skipped.size() - 5, 1) + ".BMP") +
            "\",\"status\":\"skipped\",\"error\":null,\"bytes_in\":null,"
            "\"bytes_out\":null,\"seconds\":null}\n";
        EXPECT_NE(log.find(record), std::string::npos) << log;
    }
    EXPECT_NE(log.find("\"input\":\"" + c + "\",\"output\":\"" + dir.File("out/c.BMP") +
                       "\",\"status\":\"converted\""),
              std::string::npos)
        << log;

    // -u: an input newer than its output is converted again, one as old or older is not.
    const timespec older[2] = {{1000000000, 0}, {1000000000, 0}};
    const timespec newer[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("out/a.BMP").c_str(), older, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), newer, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("out/b.BMP").c_str(), older, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), older, 0), 0);
    WriteBytes(dir.File("out/b.BMP"), FromText("kept"));
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("out/b.BMP").c_str(), older, 0), 0);
    const QgfRun update = RunQgf({"bmp", "-u", "-o", dir.File("out"), a, b});
    EXPECT_EQ(update.exitCode, 0) << update.err;
    EXPECT_EQ(ReadBytes(dir.File("out/a.BMP")), ViewerBmp(a));
    EXPECT_EQ(Text(ReadBytes(dir.File("out/b.BMP"))), "kept");  // as new as its input

    // -n wins over -u, wherever it stands.
    ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), newer, 0), 0);
    EXPECT_EQ(RunQgf({"bmp", "-n", "-u", "-o", dir.File("out"), b}).exitCode, 0);
    EXPECT_EQ(Text(ReadBytes(dir.File("out/b.BMP"))), "kept");
}

TEST_F(QgfCollections, SkippedFilesAreCountedOnTheProgressLine) {
    std::vector<std::string> arguments = {"bmp", "-n", "-j", "2", "-o", dir.File("out")};
    for (const char* name : {"a", "b", "c", "d"}) {
        arguments.push_back(At(std::string(name) + ".QGF", 5));
    }
    ASSERT_EQ(RunQgf({"bmp", "-o", dir.File("out"), arguments[6], arguments[7]}).exitCode, 0);
    const QgfRun run = RunQgf(arguments, QgfOptions().ErrorOnTerminal());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("qgf bmp: 2/2 (2 skipped)"), std::string::npos) << run.err;
}

// A rerun over a whole tree with -n finds everything done and converts nothing.
TEST_F(QgfCollections, ARerunWithNoClobberOverATreeConvertsNothing) {
    MakeTree();
    ASSERT_EQ(RunQgf({"bmp", "-r", "-o", dir.File("out"), dir.File("tree")}).exitCode, 0);
    for (const std::string& name : FilesUnder(dir.File("out"))) {
        WriteBytes(dir.File("out/" + name), FromText("done"));
    }
    const QgfRun again = RunQgf({"bmp", "-r", "-n", "--log", dir.File("again.log"), "-o",
                                 dir.File("out"), dir.File("tree")});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (const std::string& name : FilesUnder(dir.File("out"))) {
        EXPECT_EQ(Text(ReadBytes(dir.File("out/" + name))), "done") << name;
    }
    const std::vector<std::string> records = Lines(Text(ReadBytes(dir.File("again.log"))));
    EXPECT_EQ(records.size(), 4u);
    for (const std::string& record : records) {
        EXPECT_NE(record.find("\"status\":\"skipped\""), std::string::npos) << record;
    }
}

}  // namespace
