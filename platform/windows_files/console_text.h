// Text for a console on Windows. The programs' texts and paths are in the ANSI code page;
// a console shows its own output code page, which the user may have changed (chcp 65001),
// so what is written to one is first converted to its page.
#pragma once

#include <windows.h>

#include <cstddef>

// The text, in code page `from`, as code page `to` writes the same characters (a character
// that `to` lacks becomes the page's default one), in a block of the process heap that the
// caller gives back with HeapFree; its length in `converted`. None when the text cannot be
// converted or no memory can be had: the text then goes as it is.
char* RecodeText(const char* data, size_t size, UINT from, UINT to, size_t* converted);

// The output code page of the console that `handle` writes to, or 0 when it is no console.
UINT ConsoleOutputCodePage(HANDLE handle);
