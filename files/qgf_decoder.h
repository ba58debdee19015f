// The QGF decoder for other programs' plug-ins: QGF bytes in memory in, the picture out in
// the memory and byte order the host asks for. It decodes through the viewer's own list of
// settings (files/true_picture.h), so a host shows the very picture the viewer shows, and
// applies the viewer's limits for hostile files. Reentrant: it keeps no state beyond one
// call, shows no box and touches no global, so hosts may decode on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/true_picture.h"

// A file's bytes are handed to the decoder in 32-bit offsets, as the viewer reads them.
inline constexpr uint64_t kQgfMaxFileBytes = UINT32_MAX - 16;

// The viewer's largest bitmap: a picture whose blue-green-red rows, each padded to four
// bytes, would take more is refused whatever the host's own layout.
inline constexpr uint64_t kQgfMaxPictureBytes = uint64_t{1} << 31;

// Once the picture is whole the decoder goes on reading only to check the end of the file.
// Of compressed image data there it reads this much at most: a valid file has a few bytes
// left, while extra data can cost a thousand bytes of decompression for each byte read.
inline constexpr uint64_t kQgfCheckedDataAfterPicture = 16 * 1024;

enum class QgfStatus {
    Ok,
    NotQgf,    // the file does not begin with "QueltGF"
    TooLarge,  // the file or its picture is beyond the limits above
    NoMemory,  // a block of the decoder's, or the host's pixel memory, could not be had
    BadData,   // the decoder refused the stream; the message says why
};

inline constexpr size_t kQgfMessageSize = 256;

// The bytes that hold what a file's IHDR claims: the QGF header and the IHDR's data.
inline constexpr size_t kQgfInfoBytes = 29;

// What a file's IHDR claims, read without decoding.
struct QgfInfo {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colorType;
    bool interlaced;
};

// The host's memory for the picture: `height` rows, `stride` bytes apart, each of at least
// width x BytesPerPixel(layout) bytes.
struct QgfPixels {
    uint8_t* rows;
    size_t stride;
};

// Called once, when the size is known and before any pixel is decoded. Fills `pixels`, or
// returns false to refuse the picture (a limit of the host's own, or no memory), which ends
// the decode with NoMemory. It must return normally: no exception and no jump out of it.
using QgfProvidePixels = bool (*)(void* host, uint32_t width, uint32_t height, QgfPixels* pixels);

// Where the decoder's own blocks come from: plain malloc and free unless a host (or a test)
// names its own.
struct QgfAllocator {
    void* (*allocate)(void* context, size_t bytes);
    void (*release)(void* context, void* block);
    void* context;
};

struct QgfRequest {
    const uint8_t* data;
    size_t size;
    PixelLayout layout;
    QgfProvidePixels provide;
    void* host;
    const QgfAllocator* allocator;  // none: malloc and free
};

struct QgfResult {
    QgfStatus status;
    uint32_t width;  // the picture's size, once the decoder has read the IHDR
    uint32_t height;
    uint64_t bytesRead;  // how much of the file the decoder read: the work the file cost
    // True when the decoder stopped reading after the whole picture, at the bound above,
    // and so did not check the rest of the file; the status is then Ok.
    bool stoppedAfterPicture;
    // On failure why, on success the first warning, if any; always zero-terminated.
    char message[kQgfMessageSize];
};

// Whether the first `size` bytes of a file, however few, can begin a QGF file: false as soon
// as they part from "QueltGF", so that a host can refuse what is no QGF file at its first
// bytes, before it reads the rest.
bool QgfStartsLikeQgf(const uint8_t* data, size_t size);

// Reads the size and kind that the file claims. Ok, NotQgf, or BadData for a file too short
// for its IHDR or one whose sizes PNG does not allow. Nothing is allocated.
QgfStatus QgfReadInfo(const uint8_t* data, size_t size, QgfInfo* info);

// Decodes the file into the host's pixels. On Ok every row holds the picture; on any other
// status the rows the host provided may hold part of it, and the host releases them. The
// decoder releases everything of its own before it returns, on every path.
QgfStatus QgfDecode(const QgfRequest& request, QgfResult* result);

// A short English name of a status, for hosts whose errors carry a message.
const char* QgfStatusText(QgfStatus status);
