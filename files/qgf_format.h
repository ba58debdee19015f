// The QGF file's own layout: a PNG stream whose first 16 bytes were replaced by a header
// that begins "QueltGF". From byte 16 on it is the PNG file byte for byte.
#pragma once

#include <cstdint>

inline constexpr char kQgfMagic[7] = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};
inline constexpr int kQgfHeaderSize = 16;

// What a PNG stream holds in place of the QGF header: the signature and the start of the
// IHDR chunk, whose data and CRC the QGF file keeps from offset 16 on.
inline constexpr uint8_t kPngRestoreHeader[kQgfHeaderSize] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};
