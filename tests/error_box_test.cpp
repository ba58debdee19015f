/*
 * Checks how an error code and an optional detail become the text of one message box. A table of
 * cases goes through ErrorBox and is compared with what the recording platform kept; a separate
 * test passes a detail that fills the shared MessageText.
 */
#include "errors/error_box.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/core_fixture.h"
#include "text/bounded_text.h"

namespace {

struct BoxCase {
    int code;
    const char* detail;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BoxCase's namespace.
// Streaming a null char pointer is undefined, hence the substitute.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.code << " \"" << (c.detail ? c.detail : "(none)") << "\"";
}

using ErrorBoxTest = CoreTest;

class ErrorBoxCodes : public ErrorBoxTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ErrorBoxCodes, ShowTheCodesTextAndJoinerUnderTheSharedCaption) {
    const BoxCase& c = GetParam();
    ErrorBox(TestWindow(), c.code, c.detail);
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    EXPECT_EQ(Recorder.boxes[0].text, c.expected);
    EXPECT_EQ(Recorder.boxes[0].caption, "Ambre Quill View");
    EXPECT_EQ(Recorder.boxes[0].style, 0x10u);
    EXPECT_EQ(Recorder.boxes[0].owner, TestWindow());
}

// Codes -1 to -4 join a detail with " : at ", -5 with " : " alone; codes outside -5 to -1 drop it.
// A null detail and an empty one both leave the bare text.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorBoxCodes,
    ::testing::Values(
        BoxCase{-1, nullptr, "Memory allocation Error Not Enough Memory"},
        BoxCase{-1, "x", "Memory allocation Error Not Enough Memory : at x"},
        BoxCase{-2, "open read file [a.qgf]", "File Not Found : at open read file [a.qgf]"},
        BoxCase{-3, nullptr, "File Read Error"}, BoxCase{-3, "y", "File Read Error : at y"},
        BoxCase{-4, "write file [b.bmp]", "File Write Error : at write file [b.bmp]"},
        BoxCase{-5, "header id error", "Error : header id error"},
        BoxCase{-5, "", "Error"},  // an empty detail gets no joiner
        BoxCase{-2, "", "File Not Found"}, BoxCase{0, "detail", "Unknown Type Error"},
        BoxCase{1, "detail", "Unknown Type Error"}, BoxCase{-6, "detail", "Unknown Type Error"},
        BoxCase{-6, nullptr, "Unknown Type Error"}));

TEST_F(ErrorBoxTest, ShowsALongDetailToItsEnd) {
    // The formatted text would be 16 + 1039 + 1 = 1056 characters, 33 more than MessageText can
    // hold.
    const std::string path = "/" + std::string(1038, 'p');
    FormatText(MessageText, sizeof MessageText, "open read file [%s]", path.c_str());
    // The detail is the shared buffer itself, read again below, so ErrorBox must leave it
    // unchanged.
    ErrorBox(TestWindow(), ErrNotFound, MessageText);
    ASSERT_EQ(Recorder.boxes.size(), 1u);
    // The detail was cut to MessageText's 1023 characters, and the box shows all of them.
    EXPECT_EQ(Recorder.boxes[0].text, "File Not Found : at " + std::string(MessageText));
    EXPECT_EQ(Recorder.boxes[0].text.size(), 20u + 1023u);
}

}  // namespace
