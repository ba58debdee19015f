/*
 * Writes one JSON string and reads back one flat JSON object. JsonString escapes a text byte by
 * byte, and ReadFlatJsonObject drives a Reader over a line. The Reader keeps one position that
 * moves only forward, so its calls must follow the order of the grammar, and after a failed String
 * or Scalar the parse is given up, not retried. Decoded strings come out as UTF-8, while numbers
 * and words keep their spelling.
 */
#include "tools/qgf/json_text.h"

#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; String refuses lone ones and joins pairs before calling.
void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Reads JSON text from a line, front to back.
class Reader {
  public:
    // The view is not a copy, so the text must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n')) {
            ++at_;
        }
    }
    // Skips white space even when the character is not there, but consumes the character only on a
    // match, so a caller can try one and then another.
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        SkipSpace();
        return at_ == text_.size();
    }
    // Gives '\0' at the end of the text, which neither starts a string nor belongs to a scalar, so
    // the caller fails without a separate end test.
    char Peek() {
        SkipSpace();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    // Takes a quoted string and decodes its escapes into `out`. On false, `out` may hold the part
    // decoded so far. Bytes from 0x80 up are copied as they are.
    bool String(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            // Compared as unsigned, since bytes of UTF-8 sequences would be negative where char is
            // signed and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!Hex4(unit)) {
                        return false;
                    }
                    // A pair of surrogates is one character beyond U+FFFF.
                    if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                        at_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                        return false;
                    }
                    AppendUtf8(out, unit);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    // A number, true, false or null, as its text.
    bool Scalar(std::string& out) {
        SkipSpace();
        const size_t start = at_;
        // Every lower-case letter is gathered, so that a word such as "nulls" is taken whole and
        // refused, not read as null with an s left over.
        while (at_ < text_.size()) {
            const char c = text_[at_];
            const bool part = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' ||
                              c == '+' || c == '.' || c == 'E';
            if (!part) {
                break;
            }
            ++at_;
        }
        out = std::string(text_.substr(start, at_ - start));
        if (out == "true" || out == "false" || out == "null") {
            return true;
        }
        // An array or object inside ends up here: '[' and '{' are no part of a scalar, so the text
        // is empty.
        if (out.empty() || out.find_first_not_of("0123456789-+.eE") != std::string::npos) {
            return false;
        }
        return true;
    }

  private:
    // Reads exactly four digits of either case, the first the most significant: "00e9" gives 233.
    bool Hex4(uint32_t& value) {
        // The subtraction cannot wrap, because the position never passes the end of the text.
        if (text_.size() - at_ < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            // The byte forms below are for control characters alone; UTF-8 bytes from 0x80 up go
            // through unchanged.
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

bool ReadFlatJsonObject(std::string_view line, std::map<std::string, JsonScalar>& members) {
    // Cleared first, so nothing of an earlier line remains; on false the map may still hold the
    // members read before the error.
    members.clear();
    Reader reader(line);
    if (!reader.Take('{')) {
        return false;
    }
    if (!reader.Take('}')) {
        // A comma must be followed by another name, so {"a":1,} is refused.
        do {
            std::string name;
            if (!reader.String(name) || !reader.Take(':')) {
                return false;
            }
            JsonScalar value;
            if (reader.Peek() == '"') {
                value.isString = true;
                if (!reader.String(value.text)) {
                    return false;
                }
            } else if (!reader.Scalar(value.text)) {
                return false;
            }
            // When a name comes twice, the later value replaces the earlier.
            members[name] = value;
        } while (reader.Take(','));
        if (!reader.Take('}')) {
            return false;
        }
    }
    // Anything but white space behind the closing brace makes the whole line fail.
    return reader.AtEnd();
}
