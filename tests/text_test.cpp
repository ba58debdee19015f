#include "text/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors/error_box.h"
#include "tests/support/recording_platform.h"

namespace {

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRecorder(); }
};

// A buffer with guard bytes on both sides, to see that nothing is written past it.
struct Guarded {
    static constexpr size_t kGuard = 16;
    char bytes[kGuard + 256 + kGuard];
    Guarded() { std::memset(bytes, 0x5A, sizeof bytes); }
    char* buffer() { return bytes + kGuard; }
    bool GuardsIntact(size_t size) const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (bytes[i] != 0x5A || bytes[kGuard + size + i] != 0x5A) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(TextTest, MessageTextTakesA1039CharacterPathCutTo1023) {
    const std::string path(1039, 'q');
    FormatText(MessageText, sizeof MessageText, "open read file [%s]", path.c_str());
    EXPECT_EQ(std::strlen(MessageText), 1023u);
    EXPECT_EQ(std::string(MessageText), ("open read file [" + path).substr(0, 1023));
}

struct CutCase {
    const char* name;
    int codePage;
    std::string text;
    size_t size;  // of the buffer
    std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CutTest : public TextTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, TextThatDoesNotFitIsCutAtACharacterBoundary) {
    const CutCase& c = GetParam();
    Recorder.codePage = c.codePage;
    for (int way = 0; way < 3; ++way) {
        Guarded g;
        if (way == 0) {
            FormatText(g.buffer(), c.size, "%s", c.text.c_str());
        } else if (way == 1) {
            CopyText(g.buffer(), c.size, c.text.c_str());
        } else {
            g.buffer()[0] = '\0';
            AppendText(g.buffer(), c.size, c.text.c_str());
        }
        EXPECT_EQ(std::string(g.buffer()), c.expected) << c.name << " way " << way;
        EXPECT_TRUE(g.GuardsIntact(c.size)) << c.name << " way " << way;
    }
}

// "あ" is E3 81 82 in UTF-8; in Shift-JIS "表" is 95 5C, whose trail byte is a backslash.
INSTANTIATE_TEST_SUITE_P(
    CodePages, CutTest,
    ::testing::Values(
        CutCase{"ascii", kCodePageUtf8, "abcdef", 4, "abc"},
        CutCase{"fits", kCodePageUtf8, "ab", 4, "ab"},
        CutCase{"utf8 inside", kCodePageUtf8, "a\xE3\x81\x82", 4, "a"},
        CutCase{"utf8 whole", kCodePageUtf8, "a\xE3\x81\x82z", 5, "a\xE3\x81\x82"},
        CutCase{"utf8 four bytes", kCodePageUtf8, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7,
                "\xF0\x9F\x98\x80"},
        CutCase{"sjis lead at end", kCodePageShiftJis, "ab\x95\x5C", 4, "ab"},
        CutCase{"sjis whole", kCodePageShiftJis,
                "a\x95\x5C"
                "b",
                4, "a\x95\x5C"},
        // Trail bytes that look like lead bytes: only a scan from the start tells.
        CutCase{"sjis trail like lead", kCodePageShiftJis, "\x95\x95\x95\x95\x95", 4, "\x95\x95"},
        CutCase{"sjis kana single", kCodePageShiftJis, "\xB1\xB2\xB3\xB4", 3, "\xB1\xB2"},
        // Another double-byte page: 936 has lead bytes up to 0xFE, which 932 has not.
        CutCase{"gbk lead at end", 936, "ab\xFE\xA1", 4, "ab"},
        // In a single-byte page every byte is a character, also those that would begin a
        // UTF-8 or a Shift-JIS character: the cut falls at the limit.
        CutCase{"western every byte", 1252, "caf\xE9\xE3\x81\x82", 6, "caf\xE9\xE3"},
        CutCase{"western like sjis lead", 1252, "ab\x95\x5C", 4, "ab\x95"},
        // The edges of both ranges of lead bytes, 81-9F and E0-FC, and the bytes beside them,
        // which are characters of their own: cut after "a" and one byte.
        CutCase{"sjis lead 81", kCodePageShiftJis, "a\x81\x40", 3, "a"},
        CutCase{"sjis lead 9F", kCodePageShiftJis, "a\x9F\x40", 3, "a"},
        CutCase{"sjis lead E0", kCodePageShiftJis, "a\xE0\x40", 3, "a"},
        CutCase{"sjis lead FC", kCodePageShiftJis, "a\xFC\x40", 3, "a"},
        CutCase{"sjis single 80", kCodePageShiftJis, "a\x80\x40", 3, "a\x80"},
        CutCase{"sjis single A0", kCodePageShiftJis, "a\xA0\x40", 3, "a\xA0"},
        CutCase{"sjis single DF", kCodePageShiftJis, "a\xDF\x40", 3, "a\xDF"},
        CutCase{"sjis single FD", kCodePageShiftJis, "a\xFD\x40", 3, "a\xFD"},
        // The lowest lead of two- and three-byte UTF-8 characters: "\u00A9" and "\u0905".
        CutCase{"utf8 two bytes", kCodePageUtf8, "a\xC2\xA9", 3, "a"},
        CutCase{"utf8 three bytes from E0", kCodePageUtf8, "a\xE0\xA4\x85", 4, "a"},
        // Three of the four bytes of "\U0001F600" fit: none of it is kept.
        CutCase{"utf8 four bytes all but one", kCodePageUtf8, "a\xF0\x9F\x98\x80", 5, "a"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(TextTest, AppendCutsOnlyTheAppendedPart) {
    Recorder.codePage = kCodePageUtf8;
    Guarded g;
    CopyText(g.buffer(), 8, "abc");
    AppendText(g.buffer(), 8, "\xE3\x81\x82\xE3\x81\x82");
    EXPECT_EQ(std::string(g.buffer()), "abc\xE3\x81\x82");
    EXPECT_TRUE(g.GuardsIntact(8));
}

}  // namespace
