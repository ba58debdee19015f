// The name of the writer's temporary files, ".aqview-PID-XXXXXX.tmp" (PID in decimal, X six
// letters or digits), one spelling for every file system that implements the seam, so
// that whoever looks for what a process left behind finds it by the same rule everywhere.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr char kTemporaryPrefix[] = ".aqview-";
inline constexpr char kTemporarySuffix[] = ".tmp";
inline constexpr size_t kTemporaryRandomLength = 6;
// The prefix, a pid of up to 20 digits, "-", the letters, the suffix and the terminator.
inline constexpr size_t kTemporaryNameSize = (sizeof kTemporaryPrefix - 1) + 20 + 1 +
                                             kTemporaryRandomLength +
                                             (sizeof kTemporarySuffix - 1) + 1;

// Writes the name for process `pid` with the six `letters` into `name` (kTemporaryNameSize
// bytes at least). Plain copies only.
inline void MakeTemporaryName(char* name, long pid, const char* letters) {
    char* at = name;
    std::memcpy(at, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
    at += sizeof kTemporaryPrefix - 1;
    char digits[20];
    size_t count = 0;
    unsigned long value = pid < 0 ? 0 : static_cast<unsigned long>(pid);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        *at++ = digits[--count];
    }
    *at++ = '-';
    std::memcpy(at, letters, kTemporaryRandomLength);
    at += kTemporaryRandomLength;
    std::memcpy(at, kTemporarySuffix, sizeof kTemporarySuffix);
}

// Whether `fileName`, a name without its folder, is a temporary file of process `pid`.
// Plain comparisons only, without formatting: a worker's supervisor may call this from a
// signal handler.
inline bool MatchesTemporaryName(const char* fileName, long pid) {
    if (pid < 0 || std::strncmp(fileName, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) != 0) {
        return false;
    }
    const char* at = fileName + sizeof kTemporaryPrefix - 1;
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid > 0);
    while (count > 0) {
        if (*at++ != digits[--count]) {
            return false;
        }
    }
    if (*at++ != '-') {
        return false;
    }
    for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
        if (at[i] == '\0') {
            return false;
        }
    }
    return std::strcmp(at + kTemporaryRandomLength, kTemporarySuffix) == 0;
}
