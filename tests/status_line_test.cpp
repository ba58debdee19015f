// The texts of the title that name a path, cut to their buffer: the file name stays, the
// folder loses its middle, every cut between whole characters of the code page.
#include "queue/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_platform.h"

namespace {

constexpr int kWesternPage = 1252;  // one byte a character

struct LineCase {
    const char* name;
    int codePage;
    PathSyntax syntax;
    size_t size;
    const char* before;
    const char* path;
    const char* after;
    const char* expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class PathLines : public ::testing::TestWithParam<LineCase> {
  protected:
    void SetUp() override { ResetRecorder(); }
};

TEST_P(PathLines, KeepTheNameAndCutTheFolderInItsMiddle) {
    const LineCase& c = GetParam();
    Recorder.codePage = c.codePage;
    Recorder.pathSyntax = c.syntax;
    // Guard bytes behind the buffer: nothing is written past its end.
    std::vector<char> buffer(c.size + 16, '#');
    FormatPathLine(buffer.data(), c.size, c.before, c.path, c.after);
    EXPECT_EQ(std::string(buffer.data()), c.expected);
    EXPECT_LE(std::string(buffer.data()).size(), c.size - 1);
    EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(c.size), buffer.end()),
              std::string(16, '#'));
}

INSTANTIATE_TEST_SUITE_P(
    StatusLine, PathLines,
    ::testing::Values(
        LineCase{"Fits", kCodePageUtf8, PathSyntax::Posix, 41, "(1):[1/1]|", "/a/b.qgf", "",
                 "(1):[1/1]|/a/b.qgf"},
        LineCase{"AsciiDeepFolder", kCodePageUtf8, PathSyntax::Posix, 41, "(1):[1/1]|",
                 "/home/ann/pictures/2024/summer/sea/IMG_0001.qgf", "",
                 "(1):[1/1]|/home/an...er/sea/IMG_0001.qgf"},
        // The end of the folder begins at the next whole character: a byte of room is left.
        // "/写真/二〇二四年/夏/海辺/a.qgf", written as bytes, which the Windows build's
        // code page 932 for literals leaves alone.
        LineCase{"Utf8DeepFolder", kCodePageUtf8, PathSyntax::Posix, 42, "Error|",
                 "/\xE5\x86\x99\xE7\x9C\x9F/"
                 "\xE4\xBA\x8C\xE3\x80\x87\xE4\xBA\x8C\xE5\x9B\x9B\xE5\xB9\xB4/\xE5\xA4\x8F/"
                 "\xE6\xB5\xB7\xE8\xBE\xBA/a.qgf",
                 "",
                 "Error|/\xE5\x86\x99\xE7\x9C\x9F/\xE4\xBA\x8C\xE3\x80\x87.../\xE5\xA4\x8F/"
                 "\xE6\xB5\xB7\xE8\xBE\xBA/a.qgf"},
        // 0x5C, the second byte of 表, is neither a separator nor where a cut may fall.
        LineCase{"ShiftJisWindowsFolder", kCodePageShiftJis, PathSyntax::Windows, 28, "Error|",
                 "C:\\\x95\x5C\\\x95\x5C\x95\x5C\x95\x5C\x95\x5C\x95\x5C\x95\x5C\\\x95\x5C.qgf", "",
                 "Error|C:\\\x95\x5C\\...\x95\x5C\x95\x5C\\\x95\x5C.qgf"},
        // The same bytes are two characters on a one-byte page and one in UTF-8.
        LineCase{"SingleBytePage", kWesternPage, PathSyntax::Posix, 23, "Error|",
                 "/ab\xC3\xA9"
                 "cd/efgh/x.qgf",
                 "", "Error|/ab\xC3...fgh/x.qgf"},
        LineCase{"SameBytesInUtf8", kCodePageUtf8, PathSyntax::Posix, 23, "Error|",
                 "/ab\xC3\xA9"
                 "cd/efgh/x.qgf",
                 "", "Error|/ab...efgh/x.qgf"},
        // A name longer than the line goes without its folder, its own middle cut.
        LineCase{"NameAloneTooLong", kCodePageUtf8, PathSyntax::Posix, 31, "(2):[1/1]|",
                 "/pics/a_very_long_file_name_indeed.qgf", "", "(2):[1/1]|a_very_lo...deed.qgf"},
        // The title after a save has its text behind the path.
        LineCase{"SavedTitle", kCodePageUtf8, PathSyntax::Posix, 41, "",
                 "/home/ann/pictures/2024/summer/sea/IMG_0001.qgf", " is saved.",
                 "/home/an...er/sea/IMG_0001.qgf is saved."},
        // No room even for the mark: the line is cut at its end.
        LineCase{"NoRoomForTheMark", kCodePageUtf8, PathSyntax::Posix, 21, "(2147483647):[1/1]|",
                 "/x/y.qgf", "", "(2147483647):[1/1]|/"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
