// Text on its way to a console on Windows: the characters of the ANSI code page kept, every
// control character and every byte that is no character of that page shown as \xHH. A
// backslash stays as it is: it is the path separator there, and no file name holds one.
#include <windows.h>

#include <cstdint>

#include "platform/console/visible_text.h"

namespace {

void AppendEscaped(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The bytes the character at `at` would take: two after a lead byte of a double-byte page,
// up to four in UTF-8, otherwise one.
size_t CharacterLength(UINT codePage, std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 1;
    if (codePage == CP_UTF8) {
        length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(codePage, lead)) {
        length = 2;
    }
    return length <= text.size() - at ? length : 1;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    const UINT codePage = GetACP();
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                AppendEscaped(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const size_t length = CharacterLength(codePage, text, at);
        wchar_t wide[2] = {};
        const int converted = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data() + at,
                                                  static_cast<int>(length), wide, 2);
        // Not a character of the page, or a C1 control that a single-byte page maps there.
        if (converted <= 0 || (converted == 1 && wide[0] >= 0x80 && wide[0] <= 0x9F)) {
            AppendEscaped(out, byte);
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
