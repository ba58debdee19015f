// What a text cut to a byte limit at a whole character looks like, worked out apart from
// the core's own cutting, for tests to compare with.
#pragma once

#include <string>

// At most `limit` bytes of UTF-8 text, without splitting a character.
inline std::string CutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

// The same for Shift-JIS, where only a scan from the start tells lead bytes from trail.
inline std::string CutShiftJis(const std::string& text, size_t limit) {
    size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        const size_t length = (c >= 0x81 && c <= 0x9F) || c >= 0xE0 ? 2 : 1;
        if (at + length > limit) {
            break;
        }
        at += length;
    }
    return text.substr(0, at);
}
