#include "platform/windows_files/console_text.h"

std::string RecodeText(const char* data, size_t size, UINT from, UINT to) {
    if (size == 0) {
        return std::string();
    }
    const int count = static_cast<int>(size);
    const int wideLength = MultiByteToWideChar(from, 0, data, count, nullptr, 0);
    if (wideLength <= 0) {
        return std::string(data, size);
    }
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, 0, data, count, wide.data(), wideLength);
    const int length =
        WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string(data, size);
    }
    std::string converted(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wideLength, converted.data(), length, nullptr, nullptr);
    return converted;
}

UINT ConsoleOutputCodePage(HANDLE handle) {
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode)) {
        return 0;
    }
    return GetConsoleOutputCP();
}
