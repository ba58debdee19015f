// Writes the files that qgf.exe and the Linux qgf are compared on: every kind of image as
// NAME.QGF and as NAME.png, made with the tests' own PNG writer.
#include <cstdio>

#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_qgf_kinds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    for (const NamedImage& kind : EveryKind()) {
        const Bytes png = EncodePng(kind.image);
        if (png.empty()) {
            std::fprintf(stderr, "write_qgf_kinds: the PNG writer refused %s\n", kind.name.c_str());
            return 1;
        }
        WriteBytes(folder + "/" + kind.name + ".png", png);
        WriteBytes(folder + "/" + kind.name + ".QGF", PngToQgf(png));
    }
    return 0;
}
