// Writes the QGF file of a 1 x 1 picture whose compressed image data goes on after it with
// ZEROS bytes of zeros: a few megabytes of file that cost a full decoder seconds.
//
// usage: write_flawed_qgf OUTPUT ZEROS
#include <cstdio>
#include <cstdlib>

#include "tests/support/hard_files.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_flawed_qgf OUTPUT ZEROS\n", stderr);
        return 2;
    }
    const uint64_t zeros = std::strtoull(argv[2], nullptr, 10);
    WriteBytes(argv[1], WithExtraImageData(PatternImage(PNG_COLOR_TYPE_RGB, 8, 1, 1), zeros));
    return 0;
}
