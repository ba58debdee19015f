// A save of a picture of a given size through the file-system seam, as the BMP writer makes
// one (open, write, commit), without any box: for a script that puts the target where it
// wants it (a full disk) and looks at what is left.
//
//   save_in_place.exe PATH BYTES      prints "saved" or "failed", exit code 0 either way
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/file_system.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::vector<char> picture(static_cast<size_t>(std::atol(argv[2])), 'n');
    static OutputFile out;
    const bool saved = OpenOutput(out, argv[1]) &&
                       WriteOutput(out, picture.data(), picture.size()) && CommitOutput(out);
    if (!saved) {
        AbandonOutput(out);
    }
    std::puts(saved ? "saved" : "failed");
    return 0;
}
