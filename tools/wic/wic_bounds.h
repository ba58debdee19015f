// What the QGF codec takes on, decided from the file's header before a pixel is decoded:
// Explorer, its thumbnails and every other program of the Windows Imaging Component read
// files nobody chose (a download, a mail attachment), on threads of their own.
#pragma once

#include <cstdint>

// The largest picture the codec decodes: its 24-bit rows, each padded to four bytes, take
// at most this much, twice what a Qt reader allows by default in Debian 12's Qt 6.4
// (128 MiB). A 32-bit Explorer finds no room for much more, and a thumbnail of a larger
// one would cost all of it.
inline constexpr uint64_t kWicMaxPictureBytes = uint64_t{256} << 20;

// The bytes of a picture's rows as the codec hands them out: blue, green and red, each row
// padded to four bytes.
inline constexpr uint64_t WicStride(uint32_t width) {
    return (uint64_t{width} * 3 + 3) / 4 * 4;
}
