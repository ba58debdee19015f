// What both fuzz targets share: the recording platform set up for one input, the input
// written to a file (the loader reads a path, and keeps reading it as the programs do),
// and the checks that every load must pass. A failed check aborts: that is a finding.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 7 of a QGF file is one that the loader never examines. Its low bit asks the
// harness to give every chunk a valid CRC before the file is written, so that mutations
// reach the decoder's inner checks instead of ending at the CRC; the bit clear, the
// bytes go to the file as they are, and the CRC checks themselves are fuzzed.
inline constexpr size_t kRepairFlagOffset = 7;

// The harness's platform refuses bitmaps beyond this, as a backend with less memory
// would: claimed sizes up to the programs' own 2 GiB limit are covered by the tests,
// and libFuzzer's 512 MB limit would take every such claim for a finding.
inline constexpr uint64_t kFuzzMaxBitmapBytes = uint64_t{64} << 20;

// No other block of the loader or the decoder may come near it: the largest they need
// are a row at libpng's widest (8 MB) and the file itself.
inline constexpr size_t kFuzzMaxBlockBytes = size_t{64} << 20;

// Empties the surface and the recorder for a new input.
void BeginInput();

// Writes the input, repaired as asked, to the harness's file and returns its path.
const char* WriteInputFile(const uint8_t* data, size_t size);

// A path beside the input file for the harness's output.
const char* OutputFilePath();

// What a load must leave, whatever the bytes: a picture of the file's claimed size with
// at most warnings, or a failure shown in boxes, the last one an error.
void CheckLoad(int result, const uint8_t* data, size_t size);

// Releases the surface and checks that no platform object outlived it.
void EndInput();

// Reports a broken property on standard error and aborts.
[[noreturn]] void Finding(const char* what);
