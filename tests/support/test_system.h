// The system the tests run on, as the viewer sees it there: the code page of its paths and
// texts, the syntax of its paths, the longest path its file calls take, and a character of
// more than one byte in that code page. The recording platform starts in this code page and
// syntax, so that the core's suite runs as the real program does on each system; a test
// that means another sets it.
#pragma once

#include <cstddef>
#include <string>

#include "port/platform.h"
#include "tests/support/text_cut.h"

#ifdef _WIN32
// The Windows suites run under Wine in code page 932 (scripts/wine-run.sh). The A calls
// take paths of MAX_PATH - 1 bytes at most.
inline constexpr int kSystemCodePage = kCodePageShiftJis;
inline constexpr PathSyntax kSystemPathSyntax = PathSyntax::Windows;
inline constexpr size_t kLongestSystemPath = 259;
inline const std::string kSystemKana = "\x82\xA0";  // "あ", two bytes
inline std::string CutInSystemCodePage(const std::string& text, size_t limit) {
    return CutShiftJis(text, limit);
}
// Whether the text ends on a whole character (a scan from the start tells trail bytes).
inline bool IsWholeInSystemCodePage(const std::string& text) {
    return CutShiftJis(text, text.size()) == text;
}
#else
inline constexpr int kSystemCodePage = kCodePageUtf8;
inline constexpr PathSyntax kSystemPathSyntax = PathSyntax::Posix;
inline constexpr size_t kLongestSystemPath = 4095;      // PATH_MAX - 1
inline const std::string kSystemKana = "\xE3\x81\x82";  // "あ", three bytes
inline std::string CutInSystemCodePage(const std::string& text, size_t limit) {
    return CutUtf8(text, limit);
}
inline bool IsWholeInSystemCodePage(const std::string& text) {
    return IsWholeUtf8(text);
}
#endif
