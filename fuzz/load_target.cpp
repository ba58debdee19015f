// Fuzz target: any bytes as a QGF file, through LoadGraphic on the recording platform.
#include <cstddef>
#include <cstdint>

#include "files/load_graphic.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/recording_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    const char* path = WriteInputFile(data, size);
    const int result = LoadGraphic(TestWindow(), &Surface, path, 1);
    CheckLoad(result, data, size);
    EndInput();
    return 0;
}
