// The QGF decoder for other programs' plug-ins: QGF bytes in, the picture out in the
// memory, size and byte order the host asks for. It decodes through the viewer's own list of
// settings (files/true_picture.h), so a host shows the very picture the viewer shows, and
// applies the viewer's limits for hostile files. Reentrant: it keeps no state beyond one
// call, shows no box and touches no global, so hosts may decode on several threads at once.
//
// Two doors: QgfDecode for a whole file in memory at the picture's own size, and
// QgfDecodeStream for a host that reads the file as the decoder goes (a file, a stream) and
// may ask for a smaller picture, decoded row by row straight into that size. The second is
// the plug-ins' door: it holds no more than the host's pixels and a few rows, whatever the
// picture's size, and stops reading at the end of the picture's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/true_picture.h"

// A file in memory is handed to the decoder in 32-bit offsets, as the viewer reads it.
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
    uint32_t outputWidth;  // the size of the host's pixels, once it was asked for them
    uint32_t outputHeight;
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

// The plug-ins' limits, for files nobody chose (a download, a mail attachment) read by
// programs that run unattended (a file manager's thumbnailer above all).
//
// No file of more than 1 GiB is read. A picture compresses: even one at the pixel limit
// below, stored without any compression, takes 768 MiB, and a thumbnail of a larger one
// rarely needs more than a few hundred megabytes of file. What a larger file holds beyond
// that is padding, metadata or data after the picture, whose only effect is the time a host
// spends reading it: a sparse file of 3 GiB reads in seconds and holds a valid picture in
// its first bytes. 4 GiB, the viewer's own limit, would let any file cost that much.
inline constexpr uint64_t kQgfStreamMaxFileBytes = uint64_t{1} << 30;

// No host is given more than 2^28 pixels (16384 x 16384, 768 MiB at three bytes a pixel):
// more than any camera's photograph, and what a host that asks for the whole picture must
// then hold. A larger picture is refused unless the host asks for a smaller size, which
// costs it that size and a few rows, whatever the picture's.
inline constexpr uint64_t kQgfMaxOutputPixels = uint64_t{1} << 28;

// An interlaced picture shrunk keeps 8 bytes a byte of its output until its last pass
// (files/qgf_shrink.h); those sums may take as much as the largest output would.
inline constexpr uint64_t kQgfMaxShrinkBytes = kQgfMaxOutputPixels * 3;

// The file's size, where the host knows it: fstat of a regular file. Unknown, the decoder
// counts what it reads against kQgfStreamMaxFileBytes.
inline constexpr uint64_t kQgfSizeUnknown = UINT64_MAX;

// The next bytes of the file, at most `size` of them into `buffer`: the count, 0 at the end
// of the file, or -1 when it cannot be read. Called on the decoding thread only; it must
// return normally.
using QgfRead = int64_t (*)(void* source, uint8_t* buffer, size_t size);

// Called once, with the picture's size in *width and *height, before the host is asked for
// its pixels: the host sets the size it wants (a thumbnail's, a widget's). An axis asked
// larger than the picture's keeps the picture's: the decoder shrinks, never enlarges, and a
// host that wants more scales what it gets. False refuses the picture, which ends the
// decode with NoMemory, as a refusal of QgfProvidePixels does. It must return normally.
using QgfChooseSize = bool (*)(void* host, uint32_t* width, uint32_t* height);

struct QgfStreamRequest {
    QgfRead read;
    void* source;
    uint64_t fileBytes;     // kQgfSizeUnknown unless the host knows it
    uint64_t maxFileBytes;  // 0: kQgfStreamMaxFileBytes; a host may set less
    PixelLayout layout;
    QgfChooseSize choose;      // none: the picture's own size
    QgfProvidePixels provide;  // asked for the size chosen
    void* host;
    const QgfAllocator* allocator;  // none: malloc and free
};

// Decodes the file the host reads into its pixels, at the size it chose. The magic comes
// first: a file that does not begin with it is NotQgf after its first 7 bytes. A file
// larger than maxFileBytes is TooLarge before anything more is read when its size is
// known, and once the decoder needs more than that many bytes when it is not. A picture beyond the
// viewer's largest bitmap, an output beyond kQgfMaxOutputPixels, or an interlaced shrink beyond
// kQgfMaxShrinkBytes is TooLarge before the host is asked for pixels. Reading ends with the
// end of the picture's data (IEND, or the bound after the picture above), whatever follows.
//
// A shrunk picture is the mean of the area each output pixel covers (files/qgf_shrink.h),
// as the viewer shrinks a picture to its window: within one level of the viewer's on every
// channel. At the picture's own size the pixels are QgfDecode's, exactly. Statuses,
// messages and the host's duties are those of QgfDecode.
QgfStatus QgfDecodeStream(const QgfStreamRequest& request, QgfResult* result);
