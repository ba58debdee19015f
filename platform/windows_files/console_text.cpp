/*
 * Converts text between code pages by way of UTF-16, measuring each result before allocating it,
 * and finds the page a console expects.
 */
#include "platform/windows_files/console_text.h"

char* RecodeText(const char* data, size_t size, UINT from, UINT to, size_t* converted) {
    // The conversion calls count in int; the quarter leaves room for growth, as one byte can
    // become three in UTF-8.
    if (size == 0 || size > INT_MAX / 4) {
        return nullptr;
    }
    const int count = static_cast<int>(size);
    const int wideLength = MultiByteToWideChar(from, 0, data, count, nullptr, 0);
    if (wideLength <= 0) {
        return nullptr;
    }
    HANDLE heap = GetProcessHeap();
    auto* wide = static_cast<wchar_t*>(HeapAlloc(heap, 0, sizeof(wchar_t) * wideLength));
    if (wide == nullptr) {
        return nullptr;
    }
    MultiByteToWideChar(from, 0, data, count, wide, wideLength);
    // The input length is explicit, so the result has no terminating zero.
    const int length = WideCharToMultiByte(to, 0, wide, wideLength, nullptr, 0, nullptr, nullptr);
    char* text = length > 0 ? static_cast<char*>(HeapAlloc(heap, 0, length)) : nullptr;
    if (text != nullptr) {
        WideCharToMultiByte(to, 0, wide, wideLength, text, length, nullptr, nullptr);
        *converted = static_cast<size_t>(length);
    }
    HeapFree(heap, 0, wide);
    return text;
}

UINT ConsoleOutputCodePage(HANDLE handle) {
    DWORD mode = 0;
    // NUL is a character device too, but has no console mode, so it gives 0.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode)) {
        return 0;
    }
    return GetConsoleOutputCP();
}
