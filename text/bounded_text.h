// Texts in fixed-size buffers. Every write here stops at the end of its buffer, and a text
// that does not fit is cut at a character boundary of the active code page, so no buffer
// ever ends in half a character.
#pragma once

#include <cstddef>

// Whether the byte begins a double-byte character of code page 932 (Shift-JIS).
inline bool IsShiftJisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Whether the byte begins a double-byte character in the code page: 932 (Shift-JIS), or
// one of the other double-byte ANSI pages of East Asian systems, 936, 949 and 950, whose
// lead bytes are 0x81 to 0xFE. Never in UTF-8 or in a single-byte page (1252 and the
// like), where every byte is a character of its own.
bool IsLeadByte(int codePage, unsigned char c);

// The largest length not above `limit` at which text[0, length) ends on a whole character.
// Reads only text[0, limit).
size_t CharBoundary(const char* text, size_t limit);

// Copies src into dest (of `size` bytes), cut to fit.
void CopyText(char* dest, size_t size, const char* src);

// Appends src to the text in dest (of `size` bytes), cut to fit.
void AppendText(char* dest, size_t size, const char* src);

// printf-style formatting into dest (of `size` bytes), cut to fit.
void FormatText(char* dest, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
