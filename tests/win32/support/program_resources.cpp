// Prints what Windows reads from a program's or DLL's resources: its application manifest
// and its version information, as the file's Properties and the task manager show them.
//
//   program_resources.exe FILE     "manifest:" and its text, then "NAME=VALUE" lines
#include <windows.h>

#include <cstdio>
#include <vector>

// The file is mapped as data, which is enough to find its manifest without running any of its
// code, and is released before the version functions open it again by path. Only a wrong argument
// count or a failed load gives a nonzero exit: a missing manifest is passed over in silence, and
// missing version information is reported with exit status 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        std::printf("cannot load %s: %lu\n", argv[1], GetLastError());
        return 1;
    }
    HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (manifest != nullptr) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        // Resource bytes carry no terminating zero, so the precision bounds the print.
        std::printf("manifest:\n%.*s\n", static_cast<int>(SizeofResource(module, manifest)), text);
    }
    FreeLibrary(module);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, info.data())) {
        std::printf("no version information\n");
        return 0;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        // Each 32-bit half holds two numbers: 0x00010002 and 0x00030004 print as 1.2.3.4.
        std::printf("FileVersion#=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    }
    for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "OriginalFilename",
                             "ProductName", "ProductVersion", "LegalCopyright"}) {
        char query[128];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", name);
        char* value = nullptr;
        // The value points into info, not to a copy. Names absent from this one string table are
        // skipped.
        if (VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&value), &length)) {
            std::printf("%s=%s\n", name, value);
        }
    }
    return 0;
}
