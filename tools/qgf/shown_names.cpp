/*
 * Decodes a shown name in one pass from left to right, undoing the two escapes and stopping at the
 * first malformed one, when the output holds only the part decoded so far.
 */
#include "tools/qgf/shown_names.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool OriginalName(std::string_view shown, std::string& name) {
    name.clear();
    name.reserve(shown.size());
    for (size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            name += shown[at];
            continue;
        }
        if (at + 1 < shown.size() && shown[at + 1] == '\\') {
            name += '\\';
            ++at;
            continue;
        }
        // Needs four characters from the backslash on: \x1b gives 1 * 16 + 11 = 27. The loop's own
        // step passes the fourth.
        if (shown.size() - at >= 4 && shown[at + 1] == 'x') {
            const int high = HexDigit(shown[at + 2]);
            const int low = HexDigit(shown[at + 3]);
            if (high >= 0 && low >= 0) {
                name += static_cast<char>(high * 16 + low);
                at += 3;
                continue;
            }
        }
        return false;
    }
    return true;
}
