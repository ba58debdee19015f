/*
 * Keeps writes inside fixed buffers and cuts what does not fit at a whole character. CopyText
 * empties the buffer and hands over to AppendText; AppendText and FormatText fill it first, then
 * shorten it to what CharBoundary gives. CharBoundary searches back from the limit for UTF-8 and
 * forward from the start for double-byte pages.
 */
#include "text/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "port/platform.h"

namespace {

constexpr int kCodePageSimplifiedChinese = 936;
constexpr int kCodePageKorean = 949;
constexpr int kCodePageTraditionalChinese = 950;

size_t DoubleByteBoundary(int codePage, const unsigned char* text, size_t limit) {
    // A trail byte can look like a lead byte, so only a scan from the start tells them apart.
    size_t i = 0;
    while (i < limit) {
        const size_t length = IsLeadByte(codePage, text[i]) ? 2 : 1;
        // With a limit of 3 and two double-byte characters, i stops at 2, since the second would
        // end at 4.
        if (i + length > limit) {
            break;
        }
        i += length;
    }
    return i;
}

// Steps back over at most four continuation bytes, so that lead ends one past the last character's
// first byte. For E3 81 82 cut at 2, lead is 1 and 0 + 3 exceeds 2, so the result is 0.
size_t Utf8Boundary(const unsigned char* text, size_t limit) {
    size_t lead = limit;
    while (lead > 0 && limit - lead < 4 && (text[lead - 1] & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return limit;
    }
    const unsigned char c = text[lead - 1];
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return lead - 1 + length > limit ? lead - 1 : limit;
}

void CutAtBoundary(char* dest, size_t length) {
    dest[CharBoundary(dest, length)] = '\0';
}

}  // namespace

bool IsLeadByte(int codePage, unsigned char c) {
    switch (codePage) {
        case kCodePageShiftJis:
            return IsShiftJisLeadByte(c);
        case kCodePageSimplifiedChinese:
        case kCodePageKorean:
        case kCodePageTraditionalChinese:
            return c >= 0x81 && c <= 0xFE;
        default:
            return false;
    }
}

size_t CharBoundary(const char* text, size_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const int codePage = ActiveCodePage();
    if (codePage == kCodePageUtf8) {
        return Utf8Boundary(bytes, limit);
    }
    // 0x81 is a lead byte in each double-byte page IsLeadByte knows, so it tells the kind of page.
    if (IsLeadByte(codePage, 0x81)) {
        return DoubleByteBoundary(codePage, bytes, limit);
    }
    return limit;  // a single-byte page: any cut falls between two characters
}

void CopyText(char* dest, size_t size, const char* src) {
    // AppendText subtracts one from size, so zero must not reach it from here.
    if (size == 0) {
        return;
    }
    dest[0] = '\0';
    AppendText(dest, size, src);
}

void AppendText(char* dest, size_t size, const char* src) {
    const size_t used = strnlen(dest, size - 1);
    const size_t room = size - 1 - used;
    const size_t length = strlen(src);
    if (length <= room) {
        std::memcpy(dest + used, src, length + 1);
        return;
    }
    std::memcpy(dest + used, src, room);
    dest[size - 1] = '\0';
    // Only the appended part may be cut; what was there is whole already.
    dest[used + CharBoundary(dest + used, room)] = '\0';
}

void FormatText(char* dest, size_t size, const char* format, ...) {
    if (size == 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(dest, size, format, args);
    va_end(args);
    if (length < 0) {
        dest[0] = '\0';
    } else if (static_cast<size_t>(length) >= size) {
        // vsnprintf returns the full length without the terminator, so a length equal to size is
        // already cut.
        CutAtBoundary(dest, size - 1);
    }
}
