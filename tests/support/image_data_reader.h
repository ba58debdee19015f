// libpng's sequential reader of a PNG's image data, as it calls zlib: the data comes in
// IDAT chunks, read into one buffer at most 8192 bytes at a time and read again only once
// the inflater has taken all of it; the rows are asked for one at a time, then once more
// with a scratch buffer to find the stream's end (png_read_IDAT_data and
// png_read_finish_IDAT). What the reader ends with is what a decoder of the file would
// show: a fatal error, warnings, the rows. The same reader over zlib's own calls and over
// those of the ISA-L layer shows whether the layer is seen as zlib is.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/png_fixture.h"

// One inflater's calls, as libpng makes them.
struct InflateCalls {
    int (*init2)(z_streamp strm, int windowBits, const char* version, int streamSize);
    int (*validate)(z_streamp strm, int check);
    int (*inflate)(z_streamp strm, int flush);
    int (*end)(z_streamp strm);
};

struct ImageDataReading {
    size_t chunkBytes;  // each IDAT chunk's data
    size_t rowBytes;    // each row asked for
    size_t imageBytes;  // all the rows
    bool checksum;      // the Adler-32 checked (libpng leaves it unchecked when told to)
};

struct ImageDataOutcome {
    std::string error;  // the error that ends the decode, or none
    std::vector<std::string> warnings;
    Bytes rows;  // what the rows held when the decode ended
    bool operator==(const ImageDataOutcome&) const = default;
};

ImageDataOutcome ReadImageData(const InflateCalls& calls, const Bytes& stream,
                               const ImageDataReading& how);

// What a decoder prints of an outcome, for a test's verdict.
std::string Described(const ImageDataOutcome& outcome);
