// What qgf reads of the lists and logs it is given, and how it splits a run into shards:
// names as bytes in lines or between NUL bytes, the records of its own logs read back into
// the very names they were written from, and a split that puts each name into exactly one
// shard, the same one on every machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/console/visible_text.h"
#include "tools/qgf/collection_plan.h"
#include "tools/qgf/file_list.h"
#include "tools/qgf/json_text.h"
#include "tools/qgf/shard.h"
#include "tools/qgf/shown_names.h"

namespace {

// The list's bytes read through a pipe, as --files-from - reads them.
bool ReadList(const std::string& bytes, bool nul, std::vector<ListedName>& names,
              std::string& error) {
    int ends[2];
    if (pipe(ends) != 0) {
        return false;
    }
    // Small lists only: the pipe holds them whole.
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    const bool ok = ReadFileList(ends[0], nul, names, error);
    close(ends[0]);
    return ok;
}

std::vector<std::string> NamesOf(const std::vector<ListedName>& listed) {
    std::vector<std::string> names;
    for (const ListedName& name : listed) {
        names.push_back(name.name);
    }
    return names;
}

struct ListCase {
    const char* name;
    std::string bytes;
    bool nul;
    std::vector<std::string> names;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

class ListedNames : public ::testing::TestWithParam<ListCase> {};

// Only the separator goes: spaces, backslashes, quotes and bytes that are not UTF-8 stay,
// a line break is part of a name between NUL bytes, and empty names are left out.
TEST_P(ListedNames, AreTheBytesBetweenTheSeparators) {
    std::vector<ListedName> names;
    std::string error;
    ASSERT_TRUE(ReadList(GetParam().bytes, GetParam().nul, names, error)) << error;
    EXPECT_EQ(NamesOf(names), GetParam().names);
    for (const ListedName& name : names) {
        EXPECT_FALSE(name.fromRecord);
        EXPECT_EQ(name.problem, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListedNames,
    ::testing::Values(ListCase{"lines", "a.QGF\nb/c.QGF\n", false, {"a.QGF", "b/c.QGF"}},
                      ListCase{"lastLineUnended", "a.QGF\nb.QGF", false, {"a.QGF", "b.QGF"}},
                      ListCase{"emptyLinesLeftOut", "\n\na.QGF\n\n", false, {"a.QGF"}},
                      ListCase{"spacesAndQuotesKept",
                               " lead and trail \n'q' \"d\"\\x.QGF\n",
                               false,
                               {" lead and trail ", "'q' \"d\"\\x.QGF"}},
                      ListCase{"carriageReturnIsPartOfTheName", "a.QGF\r\n", false, {"a.QGF\r"}},
                      ListCase{"notUtf8Kept", "\xff\xfe.QGF\n", false, {"\xff\xfe.QGF"}},
                      ListCase{
                          "nulSeparated", std::string("a b\0c\nd\0", 8), true, {"a b", "c\nd"}},
                      ListCase{"nulLastUnended", std::string("a\0b", 3), true, {"a", "b"}},
                      ListCase{"nulEmptyLeftOut", std::string("\0\0a\0", 4), true, {"a"}},
                      ListCase{"recordsAreNamesBetweenNul",
                               std::string("{\"input\":\"x\"}\0", 14),
                               true,
                               {"{\"input\":\"x\"}"}},
                      ListCase{"braceIsAName", "{not a record}\n", false, {"{not a record}"}},
                      ListCase{"empty", "", false, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ListedNamesRefused, ANulByteInALineListAsksForMinus0AndNamesTheLine) {
    std::vector<ListedName> names;
    std::string error;
    EXPECT_FALSE(ReadList(std::string("a\nb\0c\n", 6), false, names, error));
    EXPECT_EQ(error, "line 2 holds a NUL byte: names separated by NUL need -0 (--null)");
}

TEST(ListedNamesRefused, ALineThatBeginsAsARecordMustBeAWholeOne) {
    for (const char* line :
         {"{\"input\":\"a.QGF\",\"output\":", "{\"input\":3}", "{\"input\":\"a\\q\"}",
          "{\"input\":\"a\"} trailing", "{\"input\":\"a\",\"sizes\":[1,2]}"}) {
        std::vector<ListedName> names;
        std::string error;
        EXPECT_FALSE(ReadList(std::string("ok.QGF\n") + line + "\n", false, names, error)) << line;
        EXPECT_EQ(error, "line 2 begins as a record of a qgf log but is not a whole one") << line;
    }
}

TEST(ListedNamesRefused, ANameTooLongForAPathFailsAloneAndTheListGoesOn) {
    std::vector<ListedName> names;
    std::string error;
    const std::string longName(5000, 'n');
    ASSERT_TRUE(ReadList(longName + "\nafter.QGF\n", false, names, error)) << error;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].problem, "name too long in the list (4096 bytes or more)");
    EXPECT_LT(names[0].name.size(), 4096u);  // what is kept of it is bounded
    EXPECT_EQ(names[1].name, "after.QGF");
    EXPECT_EQ(names[1].problem, "");
}

// The names a log shows are the names the run was given: every byte comes back.
TEST(ShownNames, AreReadBackIntoTheirBytes) {
    std::vector<std::string> originals = {"plain.QGF",   "tab\there",      "line\nbreak\r",
                                          "back\\slash", "\\x41 is not A", "kana \xe3\x81\x82",
                                          "c1 \xc2\x9b", "cut \xe3\x81",   "lone \xff"};
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    originals.push_back(every);
    for (const std::string& original : originals) {
        std::string back;
        EXPECT_TRUE(OriginalName(VisibleText(original), back)) << original;
        EXPECT_EQ(back, original);
    }
    std::string back;
    for (const char* broken : {"a\\", "a\\x4", "a\\xg0", "a\\n"}) {
        EXPECT_FALSE(OriginalName(broken, back)) << broken;
    }
}

TEST(LogRecords, ReadBackAsTheirNameAndTheirOutputsFolder) {
    const std::string input = "photos/a \"quoted\"\n\\.QGF";
    const std::string record =
        "{\"input\":" + JsonString(VisibleText(input)) +
        ",\"output\":\"out/2024/a.BMP\",\"status\":\"failed\",\"error\":\"Error : x\","
        "\"bytes_in\":12,\"bytes_out\":null,\"seconds\":0.5}\n";
    // jq -c writes the same members, and jq without -c spaces them.
    const std::string spaced = "{\"input\": \"beside.QGF\", \"output\": \"beside.BMP\" }\n";
    const std::string atRoot = "{\"input\":\"r.QGF\",\"output\":\"/r.BMP\"}\n";
    const std::string toStandardOutput = "{\"input\":\"s.QGF\",\"output\":\"-\"}\n";
    const std::string noOutput = "{\"input\":\"caf\\u00e9 \\ud83d\\ude00.QGF\",\"output\":null}\n";
    std::vector<ListedName> names;
    std::string error;
    ASSERT_TRUE(
        ReadList(record + spaced + atRoot + toStandardOutput + noOutput, false, names, error))
        << error;
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].name, input);
    EXPECT_TRUE(names[0].fromRecord);
    EXPECT_EQ(names[0].recordFolder, "out/2024");
    EXPECT_EQ(names[1].name, "beside.QGF");
    EXPECT_TRUE(names[1].fromRecord);
    EXPECT_EQ(names[1].recordFolder, "");
    EXPECT_EQ(names[2].recordFolder, "/");
    // Without an output of its own to go back to, a record stands for its name alone.
    EXPECT_FALSE(names[3].fromRecord);
    EXPECT_EQ(names[4].name, "caf\xc3\xa9 \xf0\x9f\x98\x80.QGF");
    EXPECT_FALSE(names[4].fromRecord);
}

TEST(LogRecords, JsonStringsEscapeQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonString("a\"b\\c\x01\x7f\xc3\xa9"), "\"a\\\"b\\\\c\\u0001\\u007f\xc3\xa9\"");
    std::map<std::string, JsonScalar> members;
    ASSERT_TRUE(ReadFlatJsonObject(
        "{\"s\":\"a\\\"b\\\\c\\u0001\",\"n\":-1.5e3,\"t\":true,\"z\":null}", members));
    EXPECT_EQ(members["s"].text, "a\"b\\c\x01");
    EXPECT_TRUE(members["s"].isString);
    EXPECT_EQ(members["n"].text, "-1.5e3");
    EXPECT_FALSE(members["n"].isString);
    EXPECT_EQ(members["t"].text, "true");
    EXPECT_EQ(members["z"].text, "null");
    for (const char* bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":nope}", "[1]",
                            "{\"a\":\"\\ud800\"}", "{\"a\":{\"b\":1}}"}) {
        EXPECT_FALSE(ReadFlatJsonObject(bad, members)) << bad;
    }
}

TEST(Shards, AreReadAsKOfN) {
    Shard shard;
    std::string error;
    ASSERT_TRUE(ParseShard("3/8", shard, error)) << error;
    EXPECT_EQ(shard.index, 3u);
    EXPECT_EQ(shard.count, 8u);
    ASSERT_TRUE(ParseShard("1/1", shard, error));
    for (const char* bad : {"0/4", "5/4", "1/0", "4", "/4", "1/", "a/4", "1/4x", "-1/4", " 1/4",
                            "1/1000001", "1.5/4"}) {
        EXPECT_FALSE(ParseShard(bad, shard, error)) << bad;
        EXPECT_NE(error.find("--shard"), std::string::npos) << bad;
    }
}

// Every name is in exactly one shard, the shards share the work about evenly, and the
// split is a fixed function of the name's bytes, so every machine computes the same.
TEST(Shards, PutEachNameIntoExactlyOneShardTheSameEverywhere) {
    for (uint32_t count : {1u, 2u, 3u, 4u, 7u, 16u}) {
        std::vector<size_t> sizes(count, 0);
        for (int i = 0; i < 8000; ++i) {
            const std::string name =
                "d" + std::to_string(i % 100) + "/img_" + std::to_string(i) + ".BMP";
            int owners = 0;
            for (uint32_t k = 1; k <= count; ++k) {
                if (InShard({k, count}, name)) {
                    ++owners;
                    ++sizes[k - 1];
                }
            }
            EXPECT_EQ(owners, 1) << name << " in " << count;
        }
        for (size_t size : sizes) {
            EXPECT_NEAR(static_cast<double>(size), 8000.0 / count, 8000.0 / count * 0.15)
                << count << " shards";
        }
    }
    // The documented hash (64-bit FNV-1a, then MurmurHash3's finaliser), as another
    // implementation computes it: a change would split a run differently on the machines
    // that still run the old program.
    EXPECT_EQ(ShardHash(""), 0xefd01f60ba992926ULL);
    EXPECT_EQ(ShardHash("2024/05/photo.BMP"), 0xfa3c2583a9d5126dULL);
    EXPECT_TRUE(InShard({2, 4}, "2024/05/photo.BMP"));
}

// The key of a file is the part of its output's path that the machines of a split share:
// below -o DIR, or below the folder walked, never where that folder is mounted.
TEST(Shards, AreKeyedByTheOutputBelowItsFolder) {
    CollectionRequest request;
    request.extension = ".BMP";
    const Source named{"/mnt/a/photos/2024/x.QGF", "", ""};
    EXPECT_EQ(ShardKeyOf(named, "", request), "/mnt/a/photos/2024/x.BMP");
    const Source walked{"/mnt/a/photos/2024/x.QGF", "", ""};
    EXPECT_EQ(ShardKeyOf(walked, "2024/x.QGF", request), "2024/x.BMP");
    request.outputDirectory = "/srv/out";
    const Source intoOut{"/mnt/a/photos/2024/x.QGF", "/srv/out", ""};
    EXPECT_EQ(ShardKeyOf(intoOut, "", request), "x.BMP");
    const Source keptUnderOut{"/data/photos/2024/x.QGF", "/srv/out/2024", ""};
    EXPECT_EQ(ShardKeyOf(keptUnderOut, "2024/x.QGF", request), "2024/x.BMP");
    CollectionRequest info;  // no outputs: the input below its folder
    EXPECT_EQ(ShardKeyOf(walked, "2024/x.QGF", info), "2024/x.QGF");
    EXPECT_EQ(ShardKeyOf(named, "", info), "/mnt/a/photos/2024/x.QGF");
}

struct KeptCase {
    const char* listed;
    const char* kept;
};

TEST(KeptPaths, DropWhatWouldLeaveTheOutputFolder) {
    const KeptCase cases[] = {
        {"a/b.QGF", "a/b.QGF"},
        {"./a//b.QGF", "a/b.QGF"},
        {"/abs/path/p.QGF", "abs/path/p.QGF"},
        {"../up/p.QGF", "up/p.QGF"},
        {"a/../../b/p.QGF", "b/p.QGF"},
        {"a/./b/../c.QGF", "a/c.QGF"},
        {"p.QGF", "p.QGF"},
        {"/", ""},
    };
    for (const KeptCase& c : cases) {
        EXPECT_EQ(KeptPath(c.listed), c.kept) << c.listed;
    }
}

}  // namespace
