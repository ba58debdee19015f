// Fuzz target: any bytes as a QGF file, loaded and, when that succeeds, saved as BMP; the
// file written must hold the surface's header and its rows, bottom row first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/recording_platform.h"

namespace {

// The caller must make sure that four bytes exist at `at`. Bytes 36 00 00 00 give 54.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// Compares against the live Surface, so it must run after the save and before EndInput clears it.
void CheckSavedFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Both factors are 64-bit, so their product cannot wrap at 32 bits.
    const uint64_t stride = SurfaceStride(&Surface);
    const uint64_t height = static_cast<uint64_t>(Surface.height);
    // This comes first because the row comparisons below rely on the file holding exactly stride *
    // height bytes after the headers.
    if (file.size() != kBmpHeadersSize + stride * height) {
        Finding("the saved file's size is not the headers and the rows");
    }
    if (file[0] != 'B' || file[1] != 'M' || Le32(file, 2) != file.size() ||
        Le32(file, 10) != kBmpHeadersSize ||
        Le32(file, 18) != static_cast<uint32_t>(Surface.width) || Le32(file, 22) != height) {
        Finding("the saved file's headers do not describe the surface");
    }
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* saved = file.data() + kBmpHeadersSize + row * stride;
        // With a height of 3, saved row 0 is compared with surface row 2, and saved row 2 with
        // surface row 0.
        if (std::memcmp(saved, Surface.pixels + (height - 1 - row) * stride, stride) != 0) {
            Finding("a saved row differs from the surface's");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    const char* path = WriteInputFile(data, size);
    const int loaded = LoadGraphic(TestWindow(), &Surface, path, 1);
    CheckLoad(loaded, data, size);
    if (loaded == 1) {
        // A successful load may leave one box of warnings; clearing it makes the check below speak
        // for the save alone.
        Recorder.boxes.clear();
        const char* output = OutputFilePath();
        if (SaveBmp(TestWindow(), output, &Surface) != 1 || !Recorder.boxes.empty()) {
            Finding("a loaded picture could not be saved");
        }
        CheckSavedFile(output);
        // Removed so that the next input's save starts without an old file at this path.
        unlink(output);
    }
    EndInput();
    return 0;
}
