// What a plug-in learns of the file behind a descriptor before it reads a byte of it: a
// regular file and its size, or something else (a pipe, a device, /dev/zero behind a link),
// whose reads may never end.
#pragma once

#include <cstdint>

enum class FileKind {
    Regular,  // *size is its size, from its start
    Other,
    Unknown,  // fstat failed
};

FileKind KindOfFile(int fd, uint64_t* size);
