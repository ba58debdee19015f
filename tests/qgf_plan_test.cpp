// qgf's output names: the input split as the viewer's save names split paths, and the
// run's plan that keeps outputs from replacing inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/recording_platform.h"
#include "tests/support/temp_dir.h"
#include "tools/qgf/job_plan.h"

namespace {

TEST(OutputNames, GoBesideTheInputOrIntoTheGivenDirectory) {
    ResetRecorder();
    EXPECT_EQ(OutputPath("pics/photo.QGF", "", ".BMP"), "pics/photo.BMP");
    EXPECT_EQ(OutputPath("pics/photo.QGF", "out", ".png"), "out/photo.png");
    EXPECT_EQ(OutputPath("pics/photo.QGF", "out/", ".png"), "out/photo.png");
    EXPECT_EQ(OutputPath("photo", "/", ".QGF"), "/photo.QGF");
    EXPECT_EQ(OutputPath("in.d/my.photo.v2.QGF", "", ".png"), "in.d/my.photo.v2.png");
    // A colon or a backslash is part of a POSIX name.
    EXPECT_EQ(OutputPath("a:b.QGF", "", ".BMP"), "a:b.BMP");
    EXPECT_EQ(OutputPath("in/back\\slash.QGF", "", ".BMP"), "in/back\\slash.BMP");
    // Windows keeps the drive; in code page 932 the second byte of "表" (0x95 0x5C) is no
    // separator.
    Recorder.pathSyntax = PathSyntax::Windows;
    EXPECT_EQ(OutputPath("D:\\pics\\photo.QGF", "", ".BMP"), "D:\\pics\\photo.BMP");
    Recorder.codePage = kCodePageShiftJis;
    EXPECT_EQ(OutputPath("C:\\x\\\x95\x5C.QGF", "out", ".BMP"), "out/\x95\x5C.BMP");
}

TEST(RunPlan, RefusesOutputsThatAreInputsOrWrittenTwice) {
    ResetRecorder();
    TempDir dir;
    WriteBytes(dir.File("a.QGF"), {1});
    WriteBytes(dir.File("a.BMP"), {2});  // an input of the same run, given later
    WriteBytes(dir.File("b.QGF"), {3});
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

TEST(RunPlan, ComparesOutputsByTheirFolderAndNameOrWithoutAFolderByTheirText) {
    ResetRecorder();
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.File("a").c_str(), dir.File("l").c_str()), 0);
    const std::vector<Job> jobs = PlanJobs(
        {dir.File("a/p.QGF"), dir.File("b/p.QGF"), dir.File("a/q.QGF"), dir.File("l/p.qgf"),
         dir.File("none/p.QGF"), dir.File("none/./p.qgf"), dir.File("none/other/../p.QGF")},
        "", ".BMP");
    ASSERT_EQ(jobs.size(), 7u);
    for (size_t i : {0, 1, 2, 4}) {
        EXPECT_EQ(jobs[i].refusal, "") << i;
    }
    EXPECT_EQ(jobs[3].refusal, "output [" + dir.File("l/p.BMP") + "] is already written from [" +
                                   dir.File("a/p.QGF") + "]");
    // No such folder: only the normalised text is left, which still knows "." and "..".
    EXPECT_EQ(jobs[5].refusal, "output [" + dir.File("none/./p.BMP") +
                                   "] is already written from [" + dir.File("none/p.QGF") + "]");
    EXPECT_EQ(jobs[6].refusal, "output [" + dir.File("none/other/../p.BMP") +
                                   "] is already written from [" + dir.File("none/p.QGF") + "]");
}

// Two names of one existing file are one output: written from two inputs, whichever saved
// last would take the other's picture, both reported as saved. Where the file does not
// exist yet, the names are two files.
TEST(RunPlan, ComparesExistingOutputsByTheFileTheyName) {
    ResetRecorder();
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    WriteBytes(dir.File("out/a.BMP"), {1});
    ASSERT_EQ(link(dir.File("out/a.BMP").c_str(), dir.File("out/b.BMP").c_str()), 0);
    const std::vector<Job> jobs =
        PlanJobs({dir.File("a.QGF"), dir.File("b.QGF"), dir.File("c.QGF"), dir.File("d.QGF")},
                 dir.File("out"), ".BMP");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].refusal, "");
    EXPECT_EQ(jobs[1].refusal, "output [" + dir.File("out/b.BMP") + "] is already written from [" +
                                   dir.File("a.QGF") + "]");
    EXPECT_EQ(jobs[2].refusal, "");
    EXPECT_EQ(jobs[3].refusal, "");
}

}  // namespace
