/*
 * Recognises the names of stream copies by comparing characters in place, with no allocation, so
 * the test can run in a signal handler.
 */
#include <cstddef>
#include <cstring>

#include "tools/qgf/leftovers.h"

namespace {

constexpr const char* kStreamKinds[] = {"qgf-input-", "qgf-output-"};
constexpr size_t kRandomLength = 6;  // the XXXXXX of the pattern

// The pid's decimal digits at `at`, as the pattern writes them; the count, or 0.
size_t MatchPid(const char* at, long pid) {
    // Room for the 20 digits of the largest 64-bit value. They are stored last digit first, hence
    // the reversed comparison below, which stops at a terminator because it differs from any
    // digit.
    char digits[24];
    size_t count = 0;
    for (unsigned long rest = static_cast<unsigned long>(pid); count == 0 || rest != 0;
         rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    for (size_t i = 0; i < count; ++i) {
        if (at[i] != digits[count - 1 - i]) {
            return 0;
        }
    }
    return count;
}

}  // namespace

bool IsStreamCopyOf(const char* name, long pid) {
    if (pid <= 0) {
        return false;
    }
    for (const char* kind : kStreamKinds) {
        const size_t kindLength = std::strlen(kind);
        if (std::strncmp(name, kind, kindLength) != 0) {
            continue;
        }
        const char* at = name + kindLength;
        const size_t pidLength = MatchPid(at, pid);
        // The dash must follow at once: for pid 407, "qgf-input-4071-abcdef" matches three digits
        // and is then refused at the '1'.
        if (pidLength == 0 || at[pidLength] != '-') {
            return false;
        }
        return std::strlen(at + pidLength + 1) == kRandomLength;
    }
    return false;
}
