// A crash ends the process with exit code 3, wherever it happens: Wine's message dispatch
// goes on after a fault inside a window procedure or a timer's procedure, and a program
// that then ends normally would end with 0. A fault in the C runtime's functions counts
// as the program's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

struct CrashCase {
    const char* place;
    DWORD exitCode;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.place;
}

class CrashGuard : public ::testing::TestWithParam<CrashCase> {};

// The exit code of crash_in.exe (beside this program) run with the place.
DWORD RunCrashIn(const std::string& place) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string path = program;
    path = path.substr(0, path.find_last_of("\\/") + 1) + "crash_in.exe";
    std::string command = "\"" + path + "\" " + place;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << path;
        return 0xFFFFFFFF;
    }
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
        ADD_FAILURE() << "crash_in " << place << " did not end";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST_P(CrashGuard, EndsTheProcessWithAFailure) {
    EXPECT_EQ(RunCrashIn(GetParam().place), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Places, CrashGuard,
                         ::testing::Values(CrashCase{"paint", 3}, CrashCase{"paint-runtime", 3},
                                           CrashCase{"timer", 3}, CrashCase{"main", 3},
                                           // No crash: the program's own exit code.
                                           CrashCase{"nowhere", 0}),
                         [](const auto& info) {
                             std::string name = info.param.place;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
