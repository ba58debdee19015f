#include "save/save_names.h"
#include "save/program_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "queue/path_split.h"
#include "surface/surface.h"
#include "tests/support/core_fixture.h"

namespace {

struct SplitCase {
    const char* name;
    PathSyntax syntax;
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

using PathSplit = CoreTest;

class Split : public PathSplit, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, GivesDriveDirectoryBaseNameAndExtension) {
    const SplitCase& c = GetParam();
    Recorder.pathSyntax = c.syntax;
    Recorder.codePage = c.codePage;
    PathParts parts;
    EXPECT_TRUE(SplitPath(c.path, &parts));
    EXPECT_STREQ(parts.drive, c.drive);
    EXPECT_STREQ(parts.directory, c.directory);
    EXPECT_STREQ(parts.baseName, c.baseName);
    EXPECT_STREQ(parts.extension, c.extension);
}

constexpr PathSyntax kPosix = PathSyntax::Posix;
constexpr PathSyntax kWindows = PathSyntax::Windows;
constexpr int kUtf8 = kCodePageUtf8;
constexpr int kSjis = kCodePageShiftJis;
constexpr int kWestern = 1252;
constexpr int kGbk = 936;

// "\x95\x5C" and "\x83\x5C" are kanji and katakana of code page 932 whose second byte is a
// backslash; "\xE5\x86\x99" is a UTF-8 kanji, none of whose bytes is below 0x80.
INSTANTIATE_TEST_SUITE_P(
    Paths, Split,
    ::testing::Values(
        // On POSIX systems only '/' separates, and a colon or a backslash is part of a name.
        SplitCase{"posix", kPosix, kUtf8, "/home/u/a.b/c", "", "/home/u/a.b/", "c", ""},
        SplitCase{"posixColonIsNoDrive", kPosix, kUtf8, "a:b.QGF", "", "", "a:b", ".QGF"},
        SplitCase{"posixBackslashIsNoSeparator", kPosix, kUtf8, "d/back\\slash.QGF", "", "d/",
                  "back\\slash", ".QGF"},
        SplitCase{"posixWindowsPathIsOneName", kPosix, kUtf8, "D:\\pics\\photo.QGF", "", "",
                  "D:\\pics\\photo", ".QGF"},
        SplitCase{"nameOnly", kPosix, kUtf8, "photo", "", "", "photo", ""},
        SplitCase{"lastDotOnly", kPosix, kUtf8, "a.tar.gz", "", "", "a.tar", ".gz"},
        SplitCase{"dotFile", kPosix, kUtf8, "dir/.hidden", "", "dir/", "", ".hidden"},
        SplitCase{"dotInFolderOnly", kPosix, kUtf8, "a.d/name", "", "a.d/", "name", ""},
        SplitCase{"root", kPosix, kUtf8, "/", "", "/", "", ""},
        SplitCase{"empty", kPosix, kUtf8, "", "", "", "", ""},
        SplitCase{"utf8Kanji", kPosix, kUtf8, "/p/\xE5\x86\x99/\xE5\x86\x99.QGF", "",
                  "/p/\xE5\x86\x99/", "\xE5\x86\x99", ".QGF"},
        // On Windows, drives and both separators, as the C runtime splits.
        SplitCase{"windows", kWindows, kUtf8, "D:\\pics\\photo.QGF", "D:", "\\pics\\", "photo",
                  ".QGF"},
        SplitCase{"windowsMixedSeparators", kWindows, kUtf8, "D:/a\\b/c.d", "D:", "/a\\b/", "c",
                  ".d"},
        SplitCase{"windowsDriveWithoutDirectory", kWindows, kUtf8, "C:x.y", "C:", "", "x", ".y"},
        SplitCase{"sjisTrailBackslashInName", kWindows, kSjis, "D:\\pics\\\x95\x5Cname.QGF",
                  "D:", "\\pics\\", "\x95\x5Cname", ".QGF"},
        SplitCase{"sjisTrailBackslashAtEnd", kWindows, kSjis, "C:\\\x83\x5C", "C:", "\\",
                  "\x83\x5C", ""},
        SplitCase{"sjisTrailBackslashInDirectory", kWindows, kSjis, "C:\\\x95\x5C\\a.b",
                  "C:", "\\\x95\x5C\\", "a", ".b"},
        SplitCase{"sjisLeadBeforeColonIsNoDrive", kWindows, kSjis, "\x95:a", "", "", "\x95:a", ""},
        // The same bytes read as UTF-8: every 0x5C is a separator.
        SplitCase{"utf8ReadsTheSameBytesBytewise", kWindows, kUtf8, "D:\\pics\\\x95\x5Cname.QGF",
                  "D:", "\\pics\\\x95\\", "name", ".QGF"},
        // In a single-byte page every byte is a character: 0x95 is a letter, and the
        // backslash after it separates.
        SplitCase{"westernEveryByteACharacter", kWindows, kWestern, "D:\\pics\\\x95\x5Cname.QGF",
                  "D:", "\\pics\\\x95\\", "name", ".QGF"},
        // The other double-byte pages have trail bytes of 0x5C too: "\x81\x5C" is a
        // character of code page 936.
        SplitCase{"gbkTrailBackslashInName", kWindows, kGbk, "C:\\d\\\x81\x5C.QGF", "C:", "\\d\\",
                  "\x81\x5C", ".QGF"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PathSplit, KeepsEveryPartOfAPathBufferWhole) {
    // A directory and a base name of 500 bytes each: far more than 259.
    const std::string directory = "/" + std::string(500, 'd') + "/";
    const std::string base(500, 'b');
    PathParts parts;
    EXPECT_TRUE(SplitPath((directory + base + ".QGF").c_str(), &parts));
    EXPECT_EQ(std::string(parts.directory), directory);
    EXPECT_EQ(std::string(parts.baseName), base);
    EXPECT_STREQ(parts.extension, ".QGF");
}

TEST_F(PathSplit, SaysWhenAPartLongerThanAPathBufferWasCut) {
    // Only a path from outside the path buffers (a command line) can be this long.
    Recorder.pathSyntax = PathSyntax::Windows;
    Recorder.codePage = kCodePageShiftJis;
    std::string kanji;
    for (int i = 0; i < 600; ++i) {
        kanji += "\x95\x5C";
    }
    PathParts parts;
    EXPECT_FALSE(SplitPath(("C:\\a" + kanji + "\\x.QGF").c_str(), &parts));
    // 1039 bytes would end inside a double-byte character.
    EXPECT_EQ(std::string(parts.directory), ("\\a" + kanji).substr(0, 1038));
    EXPECT_STREQ(parts.baseName, "x");
    // A path of exactly a buffer's length splits whole.
    Recorder.pathSyntax = PathSyntax::Posix;
    EXPECT_TRUE(SplitPath(("/" + std::string(1037, 'd') + "/").c_str(), &parts));
    EXPECT_FALSE(SplitPath(("/" + std::string(1038, 'd') + "/").c_str(), &parts));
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

using SaveNames = CoreTest;

class SaveName : public SaveNames, public ::testing::WithParamInterface<NameCase> {};

// Padding follows the frame count, not the index.
TEST_P(SaveName, KeepsTheLocationTakesTheBaseNameAndNumbersTheFrame) {
    const NameCase& c = GetParam();
    Recorder.pathSyntax = PathSyntax::Windows;
    char dest[kPathSize] = "E:\\old\\old.bmp";
    ASSERT_EQ(MakeSaveName(dest, "D:\\pics\\photo.QGF", ".BMP", c.frames, c.index), 1);
    EXPECT_STREQ(dest, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FrameForms, SaveName,
    ::testing::Values(NameCase{"oneFrame", 1, 7, "E:\\old\\photo.BMP"},
                      NameCase{"fewFrames", 5, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"zeroFrames", 0, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"negativeFrames", -3, 7, "E:\\old\\photo_7.BMP"},
                      NameCase{"twelveFrames", 12, 3, "E:\\old\\photo_03.BMP"},
                      NameCase{"tenFrames", 10, 4, "E:\\old\\photo_04.BMP"},
                      NameCase{"ninetyNineFrames", 99, 7, "E:\\old\\photo_07.BMP"},
                      NameCase{"indexWiderThanPadding", 10, 123, "E:\\old\\photo_123.BMP"},
                      NameCase{"hundredFrames", 100, 7, "E:\\old\\photo_007.BMP"},
                      NameCase{"hundredFiftyFrames", 150, 3, "E:\\old\\photo_003.BMP"},
                      NameCase{"nineHundredNinetyNineFrames", 999, 7, "E:\\old\\photo_007.BMP"},
                      NameCase{"thousandFrames", 1000, 3, "E:\\old\\photo_3.BMP"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SaveNames, WithoutALocationIsTheBareName) {
    char dest[kPathSize] = "old.bmp";
    ASSERT_EQ(MakeSaveName(dest, "/pics/photo.QGF", ".BMP", 1, 1), 1);
    EXPECT_STREQ(dest, "photo.BMP");
    dest[0] = '\0';
    ASSERT_EQ(MakeSaveName(dest, "photo", ".BMP", 1, 1), 1);
    EXPECT_STREQ(dest, "photo.BMP");
}

TEST_F(SaveNames, KeepADoubleByteDirectoryWhole) {
    Recorder.pathSyntax = PathSyntax::Windows;
    Recorder.codePage = kCodePageShiftJis;
    char dest[kPathSize] =
        "C:\\dir\\\x95\x5C"
        "file.bmp";
    ASSERT_EQ(MakeSaveName(dest, "D:\\\x83\x5C.QGF", ".BMP", 1, 1), 1);
    EXPECT_STREQ(dest, "C:\\dir\\\x83\x5C.BMP");
}

// A name that does not fit the path buffer is refused whole: cut, it would save beside the
// wrong folder (a folder cut short) or under another name (".B" for ".BMP").
TEST_F(SaveNames, ThatDoNotFitAreRefusedAndLeaveTheBufferAsItWas) {
    const std::string folder = "/" + std::string(598, 'd') + "/";  // 600 bytes
    const std::string old = folder + "old.bmp";
    struct {
        const char* name;
        std::string source;
        int32_t frames;
        bool fits;
    } cases[] = {
        {"exactlyFull", "/" + std::string(1039 - 600 - 8, 's'), 150, true},  // + "_042.BMP"
        {"oneByteOver", "/" + std::string(1039 - 600 - 7, 's'), 150, false},
        {"extensionWouldBeCut", "/" + std::string(1039 - 600 - 2, 's'), 1, false},
        {"folderAlone", "/" + std::string(438, 's'), 1, false},  // 600 + 438 + 4
    };
    for (const auto& c : cases) {
        char dest[kPathSize];
        std::snprintf(dest, sizeof dest, "%s", old.c_str());
        EXPECT_EQ(MakeSaveName(dest, c.source.c_str(), ".BMP", c.frames, 42), c.fits ? 1 : 0)
            << c.name;
        if (c.fits) {
            EXPECT_EQ(std::strlen(dest), 1039u) << c.name;
        } else {
            EXPECT_EQ(std::string(dest), old) << c.name;
        }
    }
    // The composed name is reported whole, for the box that says why.
    char text[3 * kPathSize];
    const std::string source = "/" + std::string(1000, 's');
    EXPECT_EQ(ComposeSaveName(text, sizeof text, old.c_str(), source.c_str(), ".BMP", 1, 1),
              600u + 1000u + 4u);
    EXPECT_EQ(std::string(text), folder + std::string(1000, 's') + ".BMP");
}

using ProgramDirectoryTest = CoreTest;

TEST_F(ProgramDirectoryTest, EndsWithItsSeparator) {
    char dest[kPathSize];
    ProgramDirectory(dest);
    EXPECT_STREQ(dest, "/opt/aqview/bin/");
    Recorder.pathSyntax = PathSyntax::Windows;
    Recorder.programPath = "D:\\Tools\\view.exe";
    ProgramDirectory(dest);
    EXPECT_STREQ(dest, "D:\\Tools\\");
}

}  // namespace
