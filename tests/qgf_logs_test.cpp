// qgf's log, run as a user runs it: a JSON line for every file as it ends, with its figures,
// valid JSON for jq, appended run after run, never a file of the run itself; and a filtered
// log given back to --files-from goes on where the run stopped, names byte for byte.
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

class QgfLogs : public QgfFixture {
  protected:
    // The log's records, each as its members.
    std::vector<std::map<std::string, JsonScalar>> Records(const std::string& log) {
        std::vector<std::map<std::string, JsonScalar>> records;
        for (const std::string& line : Lines(Text(ReadBytes(log)))) {
            std::map<std::string, JsonScalar> members;
            EXPECT_TRUE(ReadFlatJsonObject(line, members)) << line;
            records.push_back(members);
        }
        return records;
    }
    // jq reads every line of the file as JSON.
    bool JqReads(const std::string& file) {
        const std::string command = "jq -e . '" + file + "' > /dev/null";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(QgfLogs, ALogHasALineForEveryFileWithItsOutcomeAndFigures) {
    const std::string good = Qgf("good.QGF", 9, 4);
    const std::string cut = dir.File("cut.QGF");
    WriteBytes(cut, CutShortQgf());
    const std::string missing = dir.File("missing.QGF");
    const std::string log = dir.File("run.log");
    const QgfRun run =
        RunQgf({"bmp", "-j", "3", "--log", log, "-o", dir.File("out"), good, cut, missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(JqReads(log));
    auto records = Records(log);
    ASSERT_EQ(records.size(), 3u);
    std::sort(records.begin(), records.end(),
              [](auto& a, auto& b) { return a["input"].text < b["input"].text; });
    const std::vector<std::string> keys = {"bytes_in", "bytes_out", "error", "input",
                                           "output",   "seconds",   "status"};
    for (auto& record : records) {
        std::vector<std::string> names;
        for (const auto& member : record) {
            names.push_back(member.first);
        }
        EXPECT_EQ(names, keys);
    }
    // cut, good, missing
    EXPECT_EQ(records[1]["input"].text, good);
    EXPECT_EQ(records[1]["output"].text, dir.File("out/good.BMP"));
    EXPECT_EQ(records[1]["status"].text, "converted");
    EXPECT_EQ(records[1]["error"].text, "null");
    EXPECT_EQ(records[1]["bytes_in"].text, std::to_string(ReadBytes(good).size()));
    EXPECT_EQ(records[1]["bytes_out"].text,
              std::to_string(ReadBytes(dir.File("out/good.BMP")).size()));
    EXPECT_GT(std::stod(records[1]["seconds"].text), 0.0);
    EXPECT_EQ(records[0]["status"].text, "failed");
    EXPECT_EQ(records[0]["error"].text, "libpng warning: Read Error");  // the file named once
    EXPECT_EQ(records[0]["bytes_in"].text, std::to_string(CutShortQgf().size()));
    EXPECT_EQ(records[0]["bytes_out"].text, "null");
    EXPECT_EQ(records[2]["status"].text, "failed");
    EXPECT_EQ(records[2]["error"].text, "File Not Found : at open read file [" + missing + "]");
    EXPECT_EQ(records[2]["bytes_in"].text, "null");

    // The next run adds its lines to the same log.
    EXPECT_EQ(RunQgf({"bmp", "--log", log, "-o", dir.File("out"), good}).exitCode, 0);
    EXPECT_EQ(Records(log).size(), 4u);
}

// A name is shown in the log as everywhere else, its control characters escaped: the record
// still gives back the very bytes, and the output's folder, to a run that goes on with it.
TEST_F(QgfLogs, AFilteredLogGoesOnIntoTheFoldersOfItsOutputsWithNamesByteForByte) {
    ASSERT_EQ(mkdir(dir.File("tree").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("tree/d\x1b[1m").c_str(), 0755), 0);
    const std::string fine = Qgf("tree/fine.QGF");
    const std::string odd = dir.File("tree/d\x1b[1m/line\nbreak \\ \"q\"\xff.QGF");
    WriteBytes(odd, CutShortQgf());
    const QgfRun first =
        RunQgf({"bmp", "-r", "--log", "run.log", "-o", "out", "tree"}, QgfOptions().In(dir.path()));
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(JqReads(dir.File("run.log")));
    const std::string log = Text(ReadBytes(dir.File("run.log")));
    EXPECT_NE(
        log.find("\"input\":\"tree/d\\\\x1b[1m/line\\\\x0abreak \\\\\\\\ \\\"q\\\"\\\\xff.QGF\""),
        std::string::npos)
        << log;

    // Mended, it goes where the first run would have put it, with a filter as a user writes.
    WriteBytes(odd, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 6)));
    const std::string program = AQ_QGF_PROGRAM;
    const std::string command = "cd '" + dir.path() + "' && grep -v '\"status\":\"converted\"' " +
                                "run.log | '" + program + "' bmp --files-from -";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string output = dir.File("out/d\x1b[1m/line\nbreak \\ \"q\"\xff.BMP");
    EXPECT_EQ(ReadBytes(output), ViewerBmp(odd));
    EXPECT_EQ(FilesUnder(dir.File("out")).size(), 2u);
}

TEST_F(QgfLogs, TheLogIsNoFileOfTheRunAndOneThatCannotBeWrittenFailsTheRun) {
    const std::string a = Qgf("a.QGF");
    const Bytes before = ReadBytes(a);
    const QgfRun input = RunQgf({"bmp", "--log", a, a});
    EXPECT_EQ(input.exitCode, 1);
    EXPECT_EQ(Lines(input.err), std::vector<std::string>{"qgf: the log [" + a +
                                                         "] is a file of the run: [" + a + "]"});
    EXPECT_EQ(ReadBytes(a), before);
    EXPECT_FALSE(Exists(dir.File("a.BMP")));

    // A log where an output would go: the output would replace it. Made by this run, it goes.
    const QgfRun output = RunQgf({"bmp", "--log", dir.File("a.BMP"), a});
    EXPECT_EQ(output.exitCode, 1);
    EXPECT_EQ(Lines(output.err),
              std::vector<std::string>{"qgf: the log [" + dir.File("a.BMP") +
                                       "] is an output of the run: [" + dir.File("a.BMP") + "]"});
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.QGF"});

    const QgfRun folder = RunQgf({"bmp", "--log", dir.path(), a});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(Lines(folder.err), std::vector<std::string>{"qgf: cannot open the log [" +
                                                          dir.path() + "]: Is a directory"});
    // A full disk: the files are converted, the run says the log is short, and fails.
    const QgfRun full = RunQgf({"bmp", "--log", "/dev/full", a});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(Lines(full.err), std::vector<std::string>{"qgf: cannot write the log [/dev/full]: "
                                                        "No space left on device"});
    EXPECT_EQ(ReadBytes(dir.File("a.BMP")), ViewerBmp(a));
}

}  // namespace
