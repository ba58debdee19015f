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

// Whether the text is whole UTF-8: every lead byte followed by all of its continuation bytes.
inline bool IsWholeUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}
