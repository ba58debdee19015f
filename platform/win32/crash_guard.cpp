#include "platform/win32/crash_guard.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kCrashExitCode = 3;

bool InImageOf(HMODULE module, const void* address) {
    if (module == nullptr) {
        return false;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto* at = static_cast<const unsigned char*>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

// Whether the faulting instruction is the program's: in its own image (statically linked,
// libpng and the C++ runtime included) or in the system's C runtime, whose memory and
// string functions it calls. Faults inside the system's other libraries are left to them,
// since some of them catch their own on purpose.
bool IsTheProgramsCode(const void* address) {
    return InImageOf(GetModuleHandleA(nullptr), address) ||
           InImageOf(GetModuleHandleA("msvcrt.dll"), address);
}

bool IsFault(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_IN_PAGE_ERROR:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void EndWithCrash(const EXCEPTION_RECORD* record) {
    // Formatted on the stack and written with one call: the heap may be what broke.
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "crashed: exception 0x%08lX at %p\n",
                      static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress);
    DWORD written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE && length > 0) {
        WriteFile(error, line, static_cast<DWORD>(length), &written, nullptr);
    }
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    for (;;) {
    }
}

LONG CALLBACK FirstChance(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (IsFault(record->ExceptionCode) && IsTheProgramsCode(record->ExceptionAddress)) {
        EndWithCrash(record);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI LastChance(EXCEPTION_POINTERS* exception) {
    EndWithCrash(exception->ExceptionRecord);
}

}  // namespace

void InstallCrashGuard() {
    // No dialog of the system's either, for a fault or a missing disk.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    AddVectoredExceptionHandler(1, FirstChance);
    SetUnhandledExceptionFilter(LastChance);
}
