#include "queue/save_names.h"
#include "queue/program_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "queue/path_split.h"
#include "surface/surface.h"
#include "tests/core_fixture.h"

namespace {

struct SplitCase {
    const char* name;
    int codePage;
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class Split : public CoreTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, GivesDriveDirectoryBaseNameAndExtension) {
    const SplitCase& c = GetParam();
    Recorder.codePage = c.codePage;
    PathParts parts;
    SplitPath(c.path, &parts);
    EXPECT_STREQ(parts.drive, c.drive);
    EXPECT_STREQ(parts.directory, c.directory);
    EXPECT_STREQ(parts.baseName, c.baseName);
    EXPECT_STREQ(parts.extension, c.extension);
}

constexpr int kUtf8 = kCodePageUtf8;
constexpr int kSjis = kCodePageShiftJis;

// "\x95\x5C" and "\x83\x5C" are kanji and katakana of code page 932 whose second byte is a
// backslash; "\xE5\x86\x99" is a UTF-8 kanji, none of whose bytes is below 0x80.
INSTANTIATE_TEST_SUITE_P(
    Paths, Split,
    ::testing::Values(
        SplitCase{"windows", kUtf8, "D:\\pics\\photo.QGF", "D:", "\\pics\\", "photo", ".QGF"},
        SplitCase{"posix", kUtf8, "/home/u/a.b/c", "", "/home/u/a.b/", "c", ""},
        SplitCase{"mixedSeparators", kUtf8, "D:/a\\b/c.d", "D:", "/a\\b/", "c", ".d"},
        SplitCase{"nameOnly", kUtf8, "photo", "", "", "photo", ""},
        SplitCase{"lastDotOnly", kUtf8, "a.tar.gz", "", "", "a.tar", ".gz"},
        SplitCase{"dotFile", kUtf8, "dir/.hidden", "", "dir/", "", ".hidden"},
        SplitCase{"driveWithoutDirectory", kUtf8, "C:x.y", "C:", "", "x", ".y"},
        SplitCase{"empty", kUtf8, "", "", "", "", ""},
        SplitCase{"utf8Kanji", kUtf8, "/p/\xE5\x86\x99/\xE5\x86\x99.QGF", "", "/p/\xE5\x86\x99/",
                  "\xE5\x86\x99", ".QGF"},
        SplitCase{"sjisTrailBackslashInName", kSjis, "D:\\pics\\\x95\x5Cname.QGF", "D:", "\\pics\\",
                  "\x95\x5Cname", ".QGF"},
        SplitCase{"sjisTrailBackslashAtEnd", kSjis, "C:\\\x83\x5C", "C:", "\\", "\x83\x5C", ""},
        SplitCase{"sjisTrailBackslashInDirectory", kSjis, "C:\\\x95\x5C\\a.b", "C:", "\\\x95\x5C\\",
                  "a", ".b"},
        // The same bytes read as UTF-8: every 0x5C is a separator.
        SplitCase{"utf8ReadsTheSameBytesBytewise", kUtf8, "D:\\pics\\\x95\x5Cname.QGF",
                  "D:", "\\pics\\\x95\\", "name", ".QGF"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, SplitKeepsEveryPartOfAPathBufferWhole) {
    // A directory and a base name of 500 bytes each: far more than 259.
    const std::string directory = "/" + std::string(500, 'd') + "/";
    const std::string base(500, 'b');
    PathParts parts;
    SplitPath((directory + base + ".QGF").c_str(), &parts);
    EXPECT_EQ(std::string(parts.directory), directory);
    EXPECT_EQ(std::string(parts.baseName), base);
    EXPECT_STREQ(parts.extension, ".QGF");
}

TEST_F(CoreTest, SplitCutsAPartLongerThanAPathBufferAtACharacterBoundary) {
    // Only a path from outside the path buffers (a command line) can be this long.
    Recorder.codePage = kCodePageShiftJis;
    std::string kanji;
    for (int i = 0; i < 600; ++i) {
        kanji += "\x95\x5C";
    }
    PathParts parts;
    SplitPath(("C:\\a" + kanji + "\\x.QGF").c_str(), &parts);
    // 1039 bytes would end inside a double-byte character.
    EXPECT_EQ(std::string(parts.directory), ("\\a" + kanji).substr(0, 1038));
    EXPECT_STREQ(parts.baseName, "x");
}

struct NameCase {
    const char* name;
    int32_t frames;
    int32_t index;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveName : public CoreTest, public ::testing::WithParamInterface<NameCase> {};

// Padding follows the frame count, not the index.
TEST_P(SaveName, KeepsTheLocationTakesTheBaseNameAndNumbersTheFrame) {
    const NameCase& c = GetParam();
    char dest[kPathSize] = "E:\\old\\old.bmp";
    MakeSaveName(dest, "D:\\pics\\photo.QGF", ".BMP", c.frames, c.index);
    EXPECT_STREQ(dest, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FrameForms, SaveName,
    ::testing::Values(NameCase{"oneFrame", 1, 7, "E:\\old\\photo.BMP"},
                      NameCase{"fewFrames", 5, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"zeroFrames", 0, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"negativeFrames", -3, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"twelveFrames", 12, 3, "E:\\old\\photo_03.BMP"},
                      NameCase{"ninetyNineFrames", 99, 7, "E:\\old\\photo_07.BMP"},
                      NameCase{"indexWiderThanPadding", 10, 123, "E:\\old\\photo_123.BMP"},
                      NameCase{"hundredFiftyFrames", 150, 3, "E:\\old\\photo_003.BMP"},
                      NameCase{"nineHundredNinetyNineFrames", 999, 7, "E:\\old\\photo_007.BMP"},
                      NameCase{"thousandFrames", 1000, 3, "E:\\old\\photo_3.BMP"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, SaveNameWithoutALocationIsTheBareName) {
    char dest[kPathSize] = "old.bmp";
    MakeSaveName(dest, "/pics/photo.QGF", ".BMP", 1, 1);
    EXPECT_STREQ(dest, "photo.BMP");
    dest[0] = '\0';
    MakeSaveName(dest, "photo", ".BMP", 1, 1);
    EXPECT_STREQ(dest, "photo.BMP");
}

TEST_F(CoreTest, SaveNameKeepsADoubleByteDirectoryWhole) {
    Recorder.codePage = kCodePageShiftJis;
    char dest[kPathSize] =
        "C:\\dir\\\x95\x5C"
        "file.bmp";
    MakeSaveName(dest, "D:\\\x83\x5C.QGF", ".BMP", 1, 1);
    EXPECT_STREQ(dest, "C:\\dir\\\x83\x5C.BMP");
}

TEST_F(CoreTest, ALongSaveNameKeepsItsFolderFrameNumberAndExtension) {
    // A folder of 600 bytes and a base name of 1000: the base name gives way.
    char dest[kPathSize];
    const std::string folder = "/" + std::string(598, 'd') + "/";
    std::snprintf(dest, sizeof dest, "%sold.bmp", folder.c_str());
    const std::string source = "/" + std::string(1000, 's');
    MakeSaveName(dest, source.c_str(), ".BMP", 150, 42);
    EXPECT_EQ(std::string(dest), folder + std::string(1039 - 600 - 8, 's') + "_042.BMP");
    EXPECT_EQ(std::strlen(dest), 1039u);

    // In UTF-8 the base name ends on a whole character.
    const std::string kana = "\xE3\x81\x82";
    std::string longName = "/";
    for (int i = 0; i < 300; ++i) {
        longName += kana;
    }
    std::snprintf(dest, sizeof dest, "%sold.bmp", folder.c_str());
    MakeSaveName(dest, longName.c_str(), ".BMP", 1, 1);
    const size_t room = 1039 - 600 - 4;  // 435 bytes: 145 whole characters
    EXPECT_EQ(std::string(dest), folder + longName.substr(1, room / 3 * 3) + ".BMP");
}

TEST_F(CoreTest, ProgramDirectoryEndsWithItsSeparator) {
    char dest[kPathSize];
    ProgramDirectory(dest);
    EXPECT_STREQ(dest, "/opt/aqview/bin/");
    Recorder.programPath = "D:\\Tools\\view.exe";
    ProgramDirectory(dest);
    EXPECT_STREQ(dest, "D:\\Tools\\");
}

}  // namespace
