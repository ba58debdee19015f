// qgf split into shards, run as a user runs it: four shards under GNU parallel write the
// very files of one run, each file converted once (their logs show it), whatever the order
// of the names each shard is given; outputs that would be one file fall in one shard, which
// refuses the second as one run does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"
#include "tools/qgf/json_text.h"

namespace {

class QgfShards : public QgfFixture {
  protected:
    void SetUp() override {
        // Same names in different folders, and folders of their own sizes.
        ASSERT_EQ(mkdir(dir.File("tree").c_str(), 0755), 0);
        for (int folder = 0; folder < 4; ++folder) {
            const std::string name = "tree/f" + std::to_string(folder);
            ASSERT_EQ(mkdir(dir.File(name).c_str(), 0755), 0);
            for (int i = 0; i < 6 + 3 * folder; ++i) {
                const std::string file = name + "/p" + std::to_string(i) + ".QGF";
                Qgf(file, 4 + i, 3 + folder);
                inputs.push_back(file);  // as the shell's runs below name it
            }
        }
        std::sort(inputs.begin(), inputs.end());
    }

    // The inputs of the records of a log that have this status, sorted.
    std::vector<std::string> InputsLogged(const std::string& log, const std::string& status) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(Text(ReadBytes(log)))) {
            std::map<std::string, JsonScalar> members;
            EXPECT_TRUE(ReadFlatJsonObject(line, members)) << line;
            if (members["status"].text == status) {
                found.push_back(members["input"].text);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string Shell(const std::string& command) {
        // qgf as the shell finds it, first on PATH.
        const std::string program = AQ_QGF_PROGRAM;
        const std::string folder = program.substr(0, program.rfind('/'));
        return "cd '" + dir.path() + "' && export PATH='" + folder + "':\"$PATH\" && " + command;
    }

    std::vector<std::string> inputs;  // below the test's folder
};

TEST_F(QgfShards, FourShardsUnderGnuParallelWriteWhatOneRunWritesEachFileOnce) {
    ASSERT_EQ(RunQgf({"bmp", "-r", "-o", dir.File("one"), dir.File("tree")}).exitCode, 0);
    const std::string parallel = Shell(
        "parallel --will-cite --halt now,fail=1 qgf bmp -j 2 -r --shard {}/4 --log shard{}.log "
        "-o four tree ::: 1 2 3 4");
    ASSERT_EQ(std::system(parallel.c_str()), 0) << parallel;

    const std::vector<std::string> outputs = FilesUnder(dir.File("one"));
    ASSERT_EQ(outputs.size(), inputs.size());
    EXPECT_EQ(FilesUnder(dir.File("four")), outputs);
    for (const std::string& output : outputs) {
        EXPECT_EQ(ReadBytes(dir.File("four/" + output)), ReadBytes(dir.File("one/" + output)))
            << output;
    }
    std::vector<std::string> converted;
    for (int k = 1; k <= 4; ++k) {
        const std::vector<std::string> shard =
            InputsLogged(dir.File("shard" + std::to_string(k) + ".log"), "converted");
        EXPECT_FALSE(shard.empty()) << "shard " << k << " had nothing to do";
        EXPECT_EQ(Lines(Text(ReadBytes(dir.File("shard" + std::to_string(k) + ".log")))).size(),
                  shard.size());
        converted.insert(converted.end(), shard.begin(), shard.end());
    }
    std::sort(converted.begin(), converted.end());
    // Every file once: none twice, none left out.
    EXPECT_EQ(converted, inputs);
}

// The recipes of docs/QGF.md for a Slurm array and a Kubernetes indexed job, whose indices
// begin at 0 and 1 as those runners number them, give each file to exactly one task.
TEST_F(QgfShards, TheRecipesOfSlurmAndKubernetesGiveEveryFileToOneTask) {
    const std::string slurm = Shell(
        "for SLURM_ARRAY_TASK_ID in 1 2 3; do SLURM_ARRAY_TASK_COUNT=3 "
        "SLURM_ARRAY_TASK_ID=$SLURM_ARRAY_TASK_ID sh -c 'qgf bmp -r "
        "--shard \"$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT\" --log slurm.log -o slurm tree'; "
        "done");
    ASSERT_EQ(std::system(slurm.c_str()), 0);
    EXPECT_EQ(InputsLogged(dir.File("slurm.log"), "converted"), inputs);
    const std::string kubernetes = Shell(
        "for JOB_COMPLETION_INDEX in 0 1 2 3 4; do JOB_COMPLETION_INDEX=$JOB_COMPLETION_INDEX "
        "sh -c 'qgf bmp -r --shard \"$((JOB_COMPLETION_INDEX + 1))/5\" --log k8s.log -o k8s "
        "tree'; done");
    ASSERT_EQ(std::system(kubernetes.c_str()), 0);
    EXPECT_EQ(InputsLogged(dir.File("k8s.log"), "converted"), inputs);
}

TEST_F(QgfShards, AShardHoldsTheSameFilesWhateverTheOrderOfItsList) {
    std::string forward;
    std::string backward;
    for (const std::string& input : inputs) {
        forward += input + '\n';
    }
    for (auto at = inputs.rbegin(); at != inputs.rend(); ++at) {
        backward += *at + '\n';
    }
    for (const std::string* list : {&forward, &backward}) {
        const std::string log = dir.File(list == &forward ? "forward.log" : "backward.log");
        const QgfRun run = RunQgf({"png", "--files-from", "-", "--shard", "2/3", "--log", log, "-o",
                                   dir.File(list == &forward ? "f" : "b")},
                                  QgfOptions().Input(*list).In(dir.path()));
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    const std::vector<std::string> shard = InputsLogged(dir.File("forward.log"), "converted");
    EXPECT_FALSE(shard.empty());
    EXPECT_LT(shard.size(), inputs.size());
    EXPECT_EQ(InputsLogged(dir.File("backward.log"), "converted"), shard);
}

// Two files of one output name under one -o: one run converts the first and refuses the
// second; split in shards, both fall in the same shard, which does the same.
TEST_F(QgfShards, OutputsThatWouldBeOneFileFallInOneShardWhichRefusesTheSecond) {
    const std::string first = dir.File("tree/f0/p1.QGF");
    const std::string second = dir.File("tree/f1/p1.QGF");
    const QgfRun one = RunQgf({"bmp", "-o", dir.File("flat"), first, second});
    EXPECT_EQ(one.exitCode, 1);
    const std::string refusal = second + ": Error : output [" + dir.File("flat/p1.BMP") +
                                "] is already written from [" + first + "]";
    EXPECT_EQ(Lines(one.err), std::vector<std::string>{refusal});
    int shardsWithWork = 0;
    for (int k = 1; k <= 4; ++k) {
        const QgfRun shard = RunQgf(
            {"bmp", "--shard", std::to_string(k) + "/4", "-o", dir.File("split"), first, second});
        if (shard.exitCode == 1) {
            ++shardsWithWork;
            EXPECT_EQ(
                Lines(shard.err),
                std::vector<std::string>{second + ": Error : output [" + dir.File("split/p1.BMP") +
                                         "] is already written from [" + first + "]"});
        } else {
            EXPECT_EQ(shard.exitCode, 0) << shard.err;
            EXPECT_EQ(shard.err, "");
        }
    }
    EXPECT_EQ(shardsWithWork, 1);
    EXPECT_EQ(ReadBytes(dir.File("split/p1.BMP")), ReadBytes(dir.File("flat/p1.BMP")));
}

}  // namespace
