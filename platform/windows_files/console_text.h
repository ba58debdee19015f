// Text for a console on Windows. The programs' texts and paths are in the ANSI code page;
// a console shows its own output code page, which the user may have changed (chcp 65001),
// so what is written to one is first converted to its page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The text, in code page `from`, as code page `to` writes the same characters; a character
// that `to` does not have becomes the page's default character. Empty for empty text.
std::string RecodeText(const char* data, size_t size, UINT from, UINT to);

// The output code page of the console that `handle` writes to, or 0 when it is no console.
UINT ConsoleOutputCodePage(HANDLE handle);
