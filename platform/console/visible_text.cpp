/*
 * Turns arbitrary bytes into printable text in one pass from left to right. VisibleText settles
 * ASCII bytes itself and asks MultibyteCharacter about the others. The length returned says how
 * far to move on, while 0 means that just this byte is escaped and the next one is tried afresh.
 * Each step therefore advances by at least one byte, and no input byte is dropped.
 */
#include "platform/console/visible_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// Always two digits, so hex letters that follow in the text cannot be taken for part of the
// escape: 0x1B becomes \x1b.
void AppendEscaped(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character of two or more bytes that starts at `at`, and its
// code point; 0 when the bytes there are not one (a stray or missing continuation, an
// overlong form, a surrogate, or beyond U+10FFFF).
size_t MultibyteCharacter(std::string_view text, size_t at, uint32_t& codePoint) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    uint32_t smallest = 0;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // Written as a subtraction, which cannot wrap since `at` is inside the text.
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if (!IsContinuation(next)) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts at 3 and gives 3 * 64 + 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // E0 80 AF decodes to 0x2F, below the 0x800 that three bytes require, and ED A0 80 to the
    // surrogate 0xD800; both are refused.
    if (codePoint < smallest || surrogate || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                AppendEscaped(out, byte);
            } else if (byte == '\\') {
                out += "\\\\";
            } else {
                out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = MultibyteCharacter(text, at, codePoint);
        if (length == 0) {
            AppendEscaped(out, byte);
            // Skipping one byte keeps what follows a broken lead: E2 41 becomes \xe2A.
            ++at;
            continue;
        }
        // Valid characters here start at U+0080, so this catches just the C1 controls: C2 9B
        // becomes \xc2\x9b.
        if (codePoint <= 0x9F) {
            for (size_t i = 0; i < length; ++i) {
                AppendEscaped(out, static_cast<uint8_t>(text[at + i]));
            }
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}
