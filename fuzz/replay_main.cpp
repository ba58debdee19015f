// Replays inputs through a fuzz target without libFuzzer, so that every finding, kept as
// a file, is a regression test of the ordinary build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Usage(std::FILE* to) {
    std::fputs(
        "usage: replay FILE|DIRECTORY...\n"
        "Runs each file (each regular file of a directory, in name order) once through the\n"
        "fuzz target. A broken property aborts with a message; otherwise it prints how many\n"
        "inputs passed and exits 0.\n",
        to);
}

// False means only that the file could not be opened; a finding aborts the process and never
// returns here.
bool Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // is still run, with size 0.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    // All arguments are gathered before any input runs, so a help option after some paths still
    // prints the usage and replays nothing.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        // With an error code a missing path does not throw: it counts as no directory, joins the
        // list as a file and is reported by Replay.
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            std::vector<std::filesystem::path> inside;
            for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
                if (entry.is_regular_file()) {
                    inside.push_back(entry.path());
                }
            }
            // Directory iteration has no set order. Sorting is within one directory; the arguments
            // themselves keep their order.
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fputs("no inputs to replay\n", stderr);
        return 1;
    }
    for (const auto& file : files) {
        // The first unreadable file ends the run, leaving the later ones unreplayed.
        if (!Replay(file)) {
            return 1;
        }
    }
    std::printf("%zu inputs replayed, no finding\n", files.size());
    return 0;
}
