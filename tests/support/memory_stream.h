// A file in memory, read as a host's stream reads a file: the plug-ins' decoder takes it
// through its read callback (QgfStreamRequest), in reads of at most `piece` bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/png_fixture.h"

struct MemoryStream {
    const Bytes* bytes;
    size_t at = 0;
    size_t piece = SIZE_MAX;
};

// The read callback over a MemoryStream: the bytes from where it stands, 0 at its end.
int64_t ReadMemoryStream(void* stream, uint8_t* buffer, size_t size);
