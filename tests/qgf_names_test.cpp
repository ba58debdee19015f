// qgf's output names: the input split as the viewer's save names split paths, in the
// active code page, and the run's plan that keeps outputs from replacing inputs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/recording_platform.h"
#include "tests/temp_dir.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/path_parts.h"

namespace {

// Splits paths with SplitPath, then checks the two steps built on such parts: OutputPath, which
// names one output, and PlanJobs, which sets the outputs of a whole run against its inputs. The
// table cases hold a path and the four parts expected of it, and in each row the parts joined in
// order give the path back. The code page comes from the shared Recorder, so each test resets it
// before its first split.
struct SplitCase {
    const char* name;
    std::string path;
    PathParts expected;
};

// GoogleTest finds this overload through the namespace of SplitCase and prints the row's name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class PathSplitTest : public ::testing::TestWithParam<SplitCase> {
  protected:
    void SetUp() override { ResetRecorder(); }
};

TEST_P(PathSplitTest, GivesDriveDirectoryBaseAndExtension) {
    const SplitCase& c = GetParam();
    const PathParts parts = SplitPath(c.path.c_str());
    EXPECT_EQ(parts.drive, c.expected.drive);
    EXPECT_EQ(parts.directory, c.expected.directory);
    EXPECT_EQ(parts.base, c.expected.base);
    EXPECT_EQ(parts.extension, c.expected.extension);
}

// A colon counts as a drive only in second place, so "ab:c.QGF" has none. The extension starts at
// the last dot after the last separator: "in.d/photo" has no extension, while "dir/.QGF" is all
// extension with an empty base.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitTest,
    ::testing::Values(
        SplitCase{"plain", "photo.QGF", {"", "", "photo", ".QGF"}},
        SplitCase{"absolute", "/home/u/pics/photo.QGF", {"", "/home/u/pics/", "photo", ".QGF"}},
        SplitCase{"drive", "D:\\pics\\photo.QGF", {"D:", "\\pics\\", "photo", ".QGF"}},
        SplitCase{"mixedSeparators", "a/b\\c.d", {"", "a/b\\", "c", ".d"}},
        SplitCase{"lastDotOnly", "my.photo.v2.QGF", {"", "", "my.photo.v2", ".QGF"}},
        SplitCase{"dotInDirectory", "in.d/photo", {"", "in.d/", "photo", ""}},
        SplitCase{"dotFile", "dir/.QGF", {"", "dir/", "", ".QGF"}},
        SplitCase{"trailingDot", "photo.", {"", "", "photo", "."}},
        SplitCase{"directoryOnly", "dir/", {"", "dir/", "", ""}},
        SplitCase{"colonLater", "ab:c.QGF", {"", "", "ab:c", ".QGF"}},
        SplitCase{"utf8", "写真/夏.QGF", {"", "写真/", "夏", ".QGF"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(PathSplitCodePage, ATrailByteThatLooksLikeABackslashIsNoSeparatorInShiftJis) {
    ResetRecorder();
    // "表" is 0x95 0x5C in code page 932: its second byte is the backslash.
    const std::string path = "C:\\x\\\x95\x5C.QGF";
    Recorder.codePage = kCodePageShiftJis;
    PathParts parts = SplitPath(path.c_str());
    EXPECT_EQ(parts.directory, "\\x\\");
    EXPECT_EQ(parts.base, "\x95\x5C");
    Recorder.codePage = kCodePageUtf8;  // read bytewise, the same bytes hold a separator
    parts = SplitPath(path.c_str());
    EXPECT_EQ(parts.directory, "\\x\\\x95\\");
    EXPECT_EQ(parts.base, "");
}

TEST(PathSplitLimits, APartLongerThanItsBufferIsCutAtACharacterBoundary) {
    ResetRecorder();
    // The name is 258 + 4 = 262 bytes. A cut at 259 would keep 0xC3 without its 0xA9, so the whole
    // character goes and 258 bytes stay. The extension is still found behind the part cut away.
    std::string base(258, 'a');
    base += "\xC3\xA9\xC3\xA9";  // two 2-byte characters: the first ends past 259 bytes
    const PathParts parts = SplitPath(("dir/" + base + ".QGF").c_str());
    EXPECT_EQ(parts.base, std::string(258, 'a'));
    EXPECT_EQ(parts.extension, ".QGF");
}

TEST(OutputNames, GoBesideTheInputOrIntoTheGivenDirectory) {
    ResetRecorder();
    EXPECT_EQ(OutputPath("D:\\pics\\photo.QGF", "", ".BMP"), "D:\\pics\\photo.BMP");
    EXPECT_EQ(OutputPath("pics/photo.QGF", "", ".BMP"), "pics/photo.BMP");
    // A separator is added only where the given directory lacks one: "out" and "out/" give the
    // same path, and "/" does not become "//".
    EXPECT_EQ(OutputPath("pics/photo.QGF", "out", ".png"), "out/photo.png");
    EXPECT_EQ(OutputPath("pics/photo.QGF", "out/", ".png"), "out/photo.png");
    EXPECT_EQ(OutputPath("photo", "/", ".QGF"), "/photo.QGF");
}

TEST(RunPlan, RefusesOutputsThatAreInputsOrWrittenTwice) {
    ResetRecorder();
    TempDir dir;
    WriteBytes(dir.File("a.QGF"), {1});
    WriteBytes(dir.File("a.BMP"), {2});  // an input of the same run, given later
    WriteBytes(dir.File("b.QGF"), {3});
    // The two spellings of b.QGF lead to one output that does not exist yet; the first job keeps
    // it and the later one is refused.
    const std::vector<Job> jobs = PlanJobs(
        {dir.File("a.QGF"), dir.File("a.BMP"), dir.File("./b.QGF"), dir.File("b.QGF"), "-"}, "",
        ".BMP");
    ASSERT_EQ(jobs.size(), 5u);
    EXPECT_EQ(jobs[0].refusal, "output [" + dir.File("a.BMP") + "] would replace an input file");
    EXPECT_EQ(jobs[1].refusal, "output [" + dir.File("a.BMP") + "] would replace an input file");
    EXPECT_EQ(jobs[2].refusal, "");
    EXPECT_EQ(jobs[3].refusal, "output [" + dir.File("b.BMP") + "] is already written from [" +
                                   dir.File("./b.QGF") + "]");
    EXPECT_EQ(jobs[4].output, "-");
    EXPECT_EQ(jobs[4].refusal, "");
    const std::vector<Job> info = PlanJobs({dir.File("a.QGF"), dir.File("a.QGF")}, "", nullptr);
    EXPECT_EQ(info[1].refusal, "");  // info writes nothing, so nothing can be replaced
}

}  // namespace
