#include "files/qgf_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/qgf_format.h"
#include "files/qgf_shrink.h"
#include "inflate/inflater.h"

namespace {

constexpr png_uint_32 kImageDataChunk = 0x49444154;  // "IDAT", as the decoder names chunks

// What a stream decode reads from its host at a time.
constexpr size_t kReadAhead = 64 * 1024;

// What a decode asks of its host, whichever door it came through.
struct Options {
    PixelLayout layout;
    QgfChooseSize choose;
    QgfProvidePixels provide;
    void* host;
    uint64_t maxOutputPixels;
};

// One decode's state. It lives in the frame of the door, outside the function that holds
// the decoder's recovery point, so what the callbacks wrote into it is still there after
// the decoder jumped back, and everything it holds is released from there.
struct Decode {
    // The file's bytes [windowStart, windowEnd) are at `window`: the whole file in memory,
    // or what the host's last reads gave, in `buffer`.
    const uint8_t* window;
    uint64_t windowStart;
    uint64_t windowEnd;
    QgfRead read;  // none: the window is the whole file
    void* source;
    uint8_t* buffer;
    uint64_t maxFileBytes;  // no byte at or beyond this offset is read
    char tooLargeMessage[80];
    bool ended;  // the host's file has no more bytes
    bool readFailed;
    bool tooLarge;

    uint64_t offset;  // bytes of the restored stream handed to the decoder so far
    uint64_t rowsToDecode;
    uint64_t rowsDecoded;
    uint64_t dataAfterPicture;  // compressed image data read once the picture was whole
    bool stoppedAfterPicture;
    bool allocationFailed;
    const QgfAllocator* allocator;
    uint8_t* row;  // one decoded row, where the rows do not go straight to the host
    Shrink shrink;
    QgfResult* result;

    // Where the rows go, and the row being read into `row`: the decoder checks what follows
    // the last row before it hands that row back, and may stop there (the bound after the
    // picture), so the last row is placed from here then.
    QgfPixels pixels;
    bool shrunk;
    bool interlaced;
    int bytesPerPixel;
    bool rowPending;
    uint32_t rowY;
    uint32_t rowFirst;  // the first column of the row's pixels, and the step between them
    uint32_t rowStep;
    uint32_t rowPixels;
};

void SetMessage(QgfResult* result, const char* message) {
    std::snprintf(result->message, sizeof result->message, "%s", message);
}

uint32_t Big32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

void* AllocateBlock(Decode* decode, size_t bytes) {
    void* block = decode->allocator != nullptr
                      ? decode->allocator->allocate(decode->allocator->context, bytes)
                      : std::malloc(bytes);
    if (block == nullptr) {
        decode->allocationFailed = true;
    }
    return block;
}

void ReleaseBlock(const Decode* decode, void* block) {
    if (decode->allocator != nullptr) {
        decode->allocator->release(decode->allocator->context, block);
    } else {
        std::free(block);
    }
}

// Reads the host's next bytes into the buffer, after those still unused from `keepFrom` on.
// False at the end of the file, after a failed read, or at the limit of the bytes read.
bool Refill(Decode* decode, uint64_t keepFrom) {
    if (decode->read == nullptr || decode->ended) {
        return false;
    }
    if (decode->windowEnd >= decode->maxFileBytes) {
        decode->tooLarge = true;
        return false;
    }
    const auto kept = static_cast<size_t>(decode->windowEnd - keepFrom);
    std::memmove(decode->buffer, decode->buffer + (keepFrom - decode->windowStart), kept);
    decode->windowStart = keepFrom;
    uint64_t room = kReadAhead - kept;
    if (room > decode->maxFileBytes - decode->windowEnd) {
        room = decode->maxFileBytes - decode->windowEnd;
    }
    if (room == 0) {
        return false;  // the window is full: what is asked for is in it
    }
    const int64_t got = decode->read(decode->source, decode->buffer + kept, room);
    if (got < 0 || static_cast<uint64_t>(got) > room) {
        decode->readFailed = true;
        return false;
    }
    if (got == 0) {
        decode->ended = true;
        return false;
    }
    decode->windowEnd += static_cast<uint64_t>(got);
    return true;
}

// Has the window hold the file's bytes up to `end`, or as many as there are.
void ReadAhead(Decode* decode, uint64_t end) {
    while (decode->windowEnd < end && Refill(decode, decode->windowStart)) {
    }
}

// Copies the file's bytes from `at` on; false when the file ends (or cannot be read) first.
bool CopyFile(Decode* decode, uint64_t at, uint8_t* destination, size_t length) {
    while (length > 0) {
        if (at >= decode->windowEnd && !Refill(decode, at)) {
            return false;
        }
        const uint64_t available = decode->windowEnd - at;
        const size_t piece = available < length ? static_cast<size_t>(available) : length;
        std::memcpy(destination, decode->window + (at - decode->windowStart), piece);
        destination += piece;
        at += piece;
        length -= piece;
    }
    return true;
}

// The bytes of the PNG stream: the restored signature and IHDR start in place of the QGF
// header, the file's own bytes from there on. The host's bytes are never written.
void ReadStream(png_structp decoder, png_bytep destination, size_t length) {
    auto* decode = static_cast<Decode*>(png_get_io_ptr(decoder));
    if (decode->rowsDecoded == decode->rowsToDecode &&
        png_get_io_chunk_type(decoder) == kImageDataChunk &&
        (png_get_io_state(decoder) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA) {
        decode->dataAfterPicture += length;
        if (decode->dataAfterPicture > kQgfCheckedDataAfterPicture) {
            decode->stoppedAfterPicture = true;
            png_longjmp(decoder, 1);
        }
    }
    size_t from = 0;
    for (; from < length && decode->offset + from < kQgfHeaderSize; ++from) {
        destination[from] = kPngRestoreHeader[decode->offset + from];
    }
    // The restored bytes stand in for the file's own: a file that ends before them ends
    // the stream there, as it ends the viewer's.
    const uint64_t restoredEnd = decode->offset + from;
    if (from > 0) {
        ReadAhead(decode, restoredEnd);
    }
    if ((from > 0 && decode->windowEnd < restoredEnd) ||
        !CopyFile(decode, restoredEnd, destination + from, length - from)) {
        if (decode->tooLarge) {
            png_error(decoder, decode->tooLargeMessage);
        }
        png_error(decoder, decode->readFailed ? "the file cannot be read" : "Read Error");
    }
    decode->offset += length;
    decode->result->bytesRead = decode->offset;
}

// Called by the decoder for each row it has decoded from the stream, before it goes on to
// check what follows the last one: that is how the reader knows the picture is whole.
void CountRow(png_structp decoder, png_row_infop /*row*/, png_bytep /*data*/) {
    auto* decode = static_cast<Decode*>(png_get_io_ptr(decoder));
    ++decode->rowsDecoded;
}

// The rows the stream holds: every row, or for an interlaced image the rows of each pass
// that has pixels at all (the decoder skips passes with no columns).
uint64_t RowsInStream(uint32_t width, uint32_t height, bool interlaced) {
    if (!interlaced) {
        return height;
    }
    uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(uint64_t{width}, pass) != 0) {
            rows += PNG_PASS_ROWS(uint64_t{height}, pass);
        }
    }
    return rows;
}

void Warning(png_structp decoder, png_const_charp message) {
    auto* decode = static_cast<Decode*>(png_get_error_ptr(decoder));
    if (decode->result->message[0] == '\0') {
        SetMessage(decode->result, message);
    }
}

// The error is what the host most needs to know: it takes the place of any warning.
[[noreturn]] void Error(png_structp decoder, png_const_charp message) {
    auto* decode = static_cast<Decode*>(png_get_error_ptr(decoder));
    SetMessage(decode->result, message);
    png_longjmp(decoder, 1);
}

png_voidp Allocate(png_structp decoder, png_alloc_size_t bytes) {
    return AllocateBlock(static_cast<Decode*>(png_get_mem_ptr(decoder)), bytes);
}

void Release(png_structp decoder, png_voidp block) {
    ReleaseBlock(static_cast<Decode*>(png_get_mem_ptr(decoder)), block);
}

void* ShrinkAllocate(void* context, size_t bytes) {
    return AllocateBlock(static_cast<Decode*>(context), bytes);
}

void ShrinkRelease(void* context, void* block) {
    ReleaseBlock(static_cast<Decode*>(context), block);
}

// The bytes the viewer's surface would take: rows of blue, green and red, each padded to
// four bytes.
uint64_t SurfaceBytes(uint32_t width, uint32_t height) {
    return (uint64_t{width} * 3 + 3) / 4 * 4 * height;
}

// Places the row just read, where it does not go straight to the host's rows: into the
// shrink, or its pixels into the host's row at their columns.
void PlaceRow(Decode* decode) {
    if (!decode->rowPending) {
        return;
    }
    decode->rowPending = false;
    if (decode->shrunk && !decode->interlaced) {
        ShrinkRow(&decode->shrink, decode->rowY, decode->row);
    } else if (decode->shrunk) {
        ShrinkSparseRow(&decode->shrink, decode->rowY, decode->rowFirst, decode->rowStep,
                        decode->rowPixels, decode->row);
    } else {
        const int bytes = decode->bytesPerPixel;
        uint8_t* out = decode->pixels.rows + uint64_t{decode->rowY} * decode->pixels.stride;
        const uint8_t* in = decode->row;
        for (uint32_t i = 0; i < decode->rowPixels; ++i, in += bytes) {
            const uint64_t x = decode->rowFirst + uint64_t{i} * decode->rowStep;
            std::memcpy(out + x * bytes, in, static_cast<size_t>(bytes));
        }
    }
}

// Reads the next row of the stream, which holds `pixels` pixels of output row y from
// column `first` on, `step` apart, and places it.
void ReadRow(png_structp decoder, Decode* decode, uint32_t y, uint32_t first, uint32_t step,
             uint32_t pixels) {
    if (!decode->shrunk && !decode->interlaced) {
        // Straight into the host's row.
        png_read_row(decoder, decode->pixels.rows + uint64_t{y} * decode->pixels.stride, nullptr);
        return;
    }
    decode->rowPending = true;
    decode->rowY = y;
    decode->rowFirst = first;
    decode->rowStep = step;
    decode->rowPixels = pixels;
    png_read_row(decoder, decode->row, nullptr);
    PlaceRow(decode);
}

// Every row of the picture. An interlaced picture's come pass by pass, each row's part of
// a pass on its own; the passes and rows are the decoder's own: a pass without columns or
// rows holds no data and is skipped.
void ReadRows(png_structp decoder, Decode* decode, uint32_t width, uint32_t height) {
    if (!decode->interlaced) {
        for (uint32_t y = 0; y < height; ++y) {
            ReadRow(decoder, decode, y, 0, 1, width);
        }
        return;
    }
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const auto columns = static_cast<uint32_t>(PNG_PASS_COLS(uint64_t{width}, pass));
        const auto rows = static_cast<uint32_t>(PNG_PASS_ROWS(uint64_t{height}, pass));
        if (columns == 0 || rows == 0) {
            continue;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            ReadRow(decoder, decode,
                    static_cast<uint32_t>(PNG_ROW_FROM_PASS_ROW(uint64_t{r}, pass)),
                    PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass), columns);
        }
    }
}

// Once the whole picture is read: what an interlaced shrink keeps until then is written.
void FinishRows(Decode* decode) {
    PlaceRow(decode);
    if (decode->shrunk && decode->interlaced) {
        FinishShrink(&decode->shrink);
    }
}

// The size the host wants, within the picture's; false when it refused the picture.
bool ChooseSize(const Options& options, uint32_t width, uint32_t height, uint32_t* outWidth,
                uint32_t* outHeight) {
    *outWidth = width;
    *outHeight = height;
    if (options.choose == nullptr) {
        return true;
    }
    if (!options.choose(options.host, outWidth, outHeight) || *outWidth == 0 || *outHeight == 0) {
        return false;
    }
    *outWidth = *outWidth < width ? *outWidth : width;
    *outHeight = *outHeight < height ? *outHeight : height;
    return true;
}

// The decode proper. libpng reports errors by a jump back to the recovery point here, which
// skips destructors: from the setjmp on only plain pointers and integers live in this
// frame, none changes after it, and everything else is in `decode`.
QgfStatus DecodeStream(const Options& options, Decode* decode) {
    QgfResult* result = decode->result;
    png_structp decoder = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, decode, Error, Warning,
                                                   decode, Allocate, Release);
    if (decoder == nullptr) {
        SetMessage(result, "out of memory");
        return QgfStatus::NoMemory;
    }
    png_infop info = png_create_info_struct(decoder);
    if (info == nullptr) {
        png_destroy_read_struct(&decoder, nullptr, nullptr);
        SetMessage(result, "out of memory");
        return QgfStatus::NoMemory;
    }
    if (setjmp(png_jmpbuf(decoder)) != 0) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        if (decode->stoppedAfterPicture) {
            FinishRows(decode);
            result->stoppedAfterPicture = true;
            SetMessage(result, "extra compressed data after the picture: not read to its end");
            return QgfStatus::Ok;
        }
        if (decode->tooLarge) {
            return QgfStatus::TooLarge;
        }
        return decode->allocationFailed ? QgfStatus::NoMemory : QgfStatus::BadData;
    }

    const StreamHeader header = StartReading(decoder, info, decode, ReadStream);
    const png_uint_32 width = header.width;
    const png_uint_32 height = header.height;
    const bool interlaced = header.interlace != PNG_INTERLACE_NONE;
    result->width = width;
    result->height = height;
    if (SurfaceBytes(width, height) > kQgfMaxPictureBytes) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "the picture is larger than 2 GiB");
        return QgfStatus::TooLarge;
    }
    uint32_t outWidth = 0;
    uint32_t outHeight = 0;
    if (!ChooseSize(options, width, height, &outWidth, &outHeight)) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "the host refused the picture");
        return QgfStatus::NoMemory;
    }
    const bool shrunk = outWidth != width || outHeight != height;
    const int bytesPerPixel = BytesPerPixel(options.layout);
    if (uint64_t{outWidth} * outHeight > options.maxOutputPixels) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result,
                   "the picture has more than 2^28 pixels, the most a plug-in gives "
                   "whole: ask for a smaller size");
        return QgfStatus::TooLarge;
    }
    if (shrunk && interlaced &&
        ShrinkBytes(outWidth, outHeight, bytesPerPixel, true) > kQgfMaxShrinkBytes) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "an interlaced picture shrunk to this size takes more than 768 MiB");
        return QgfStatus::TooLarge;
    }
    decode->rowsToDecode = RowsInStream(width, height, interlaced);
    png_set_read_user_transform_fn(decoder, CountRow);
    RequestTruePicture(decoder, info, header.bitDepth, header.colorType, options.layout,
                       Passes::Apart);

    const uint64_t rowBytes = uint64_t{width} * bytesPerPixel;
    if (png_get_rowbytes(decoder, info) != rowBytes) {
        // Every kind the settings know comes out at this size; anything else is refused
        // rather than written past the host's rows.
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "a kind of image that cannot be brought to the picture's layout");
        return QgfStatus::BadData;
    }
    QgfPixels pixels = {nullptr, 0};
    if (!options.provide(options.host, outWidth, outHeight, &pixels) || pixels.rows == nullptr ||
        pixels.stride < uint64_t{outWidth} * bytesPerPixel) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "no memory for the picture");
        return QgfStatus::NoMemory;
    }
    result->outputWidth = outWidth;
    result->outputHeight = outHeight;
    const ShrinkAllocator shrinkAllocator = {ShrinkAllocate, ShrinkRelease, decode};
    if ((shrunk || interlaced) &&
        (decode->row = static_cast<uint8_t*>(AllocateBlock(decode, rowBytes))) == nullptr) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "out of memory");
        return QgfStatus::NoMemory;
    }
    if (shrunk && !BeginShrink(&decode->shrink, width, height, outWidth, outHeight, bytesPerPixel,
                               interlaced, pixels.rows, pixels.stride, shrinkAllocator)) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "out of memory");
        return QgfStatus::NoMemory;
    }
    decode->pixels = pixels;
    decode->shrunk = shrunk;
    decode->interlaced = interlaced;
    decode->bytesPerPixel = bytesPerPixel;
    ReadRows(decoder, decode, width, height);
    FinishRows(decode);
    png_read_end(decoder, info);
    png_destroy_read_struct(&decoder, &info, nullptr);
    return QgfStatus::Ok;
}

// Runs the decode and releases what it held, on every path.
QgfStatus Run(const Options& options, Decode* decode) {
    // With zlib, whatever the build's libpng has: the modules link the system's, where it
    // is zlib anyway, and a decode here is never done twice (inflate/inflater.h), since the
    // host's pixels are asked for once.
    const ScopedInflater zlib(Inflater::Zlib);
    const QgfStatus status = DecodeStream(options, decode);
    ReleaseBlock(decode, decode->row);
    EndShrink(&decode->shrink);
    return status;
}

Decode NewDecode(const QgfAllocator* allocator, QgfResult* result) {
    Decode decode = {};
    decode.rowsToDecode = UINT64_MAX;
    decode.allocator = allocator;
    decode.result = result;
    return decode;
}

int64_t NoRead(void*, uint8_t*, size_t) {
    return -1;
}

}  // namespace

bool QgfStartsLikeQgf(const uint8_t* data, size_t size) {
    return size == 0 || std::memcmp(data, kQgfMagic, std::min(size, sizeof kQgfMagic)) == 0;
}

QgfStatus QgfReadInfo(const uint8_t* data, size_t size, QgfInfo* info) {
    if (size < sizeof kQgfMagic || std::memcmp(data, kQgfMagic, sizeof kQgfMagic) != 0) {
        return QgfStatus::NotQgf;
    }
    if (size < kQgfInfoBytes) {
        return QgfStatus::BadData;
    }
    const uint8_t* ihdr = data + kQgfHeaderSize;
    const uint32_t width = Big32(ihdr);
    const uint32_t height = Big32(ihdr + 4);
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
        return QgfStatus::BadData;
    }
    *info = {width, height, ihdr[8], ihdr[9], ihdr[12] != 0};
    return QgfStatus::Ok;
}

QgfStatus QgfDecode(const QgfRequest& request, QgfResult* result) {
    *result = {};
    if (request.size < sizeof kQgfMagic ||
        std::memcmp(request.data, kQgfMagic, sizeof kQgfMagic) != 0) {
        SetMessage(result, "it does not begin with \"QueltGF\"");
        return result->status = QgfStatus::NotQgf;
    }
    if (request.size > kQgfMaxFileBytes) {
        SetMessage(result, "the file is larger than 4 GiB");
        return result->status = QgfStatus::TooLarge;
    }
    Decode decode = NewDecode(request.allocator, result);
    decode.window = request.data;
    decode.windowEnd = request.size;
    decode.maxFileBytes = request.size;
    const Options options = {request.layout, nullptr, request.provide, request.host, UINT64_MAX};
    result->status = Run(options, &decode);
    return result->status;
}

QgfStatus QgfDecodeStream(const QgfStreamRequest& request, QgfResult* result) {
    *result = {};
    Decode decode = NewDecode(request.allocator, result);
    decode.read = request.read != nullptr ? request.read : NoRead;
    decode.source = request.source;
    decode.maxFileBytes = request.maxFileBytes != 0 ? request.maxFileBytes : kQgfStreamMaxFileBytes;
    std::snprintf(decode.tooLargeMessage, sizeof decode.tooLargeMessage,
                  "the file is larger than %llu bytes, the most a plug-in reads",
                  static_cast<unsigned long long>(decode.maxFileBytes));
    decode.buffer = static_cast<uint8_t*>(AllocateBlock(&decode, kReadAhead));
    if (decode.buffer == nullptr) {
        SetMessage(result, "out of memory");
        return result->status = QgfStatus::NoMemory;
    }
    decode.window = decode.buffer;
    // The magic first, then the size: neither costs more than the header's bytes.
    ReadAhead(&decode, kQgfInfoBytes);
    const uint64_t head = decode.windowEnd;
    if (head < sizeof kQgfMagic || std::memcmp(decode.buffer, kQgfMagic, sizeof kQgfMagic) != 0) {
        SetMessage(result, decode.readFailed ? "the file cannot be read"
                                             : "it does not begin with \"QueltGF\"");
        result->status = decode.readFailed ? QgfStatus::BadData : QgfStatus::NotQgf;
    } else if (request.fileBytes != kQgfSizeUnknown && request.fileBytes > decode.maxFileBytes) {
        SetMessage(result, decode.tooLargeMessage);
        result->status = QgfStatus::TooLarge;
    } else {
        const Options options = {request.layout, request.choose, request.provide, request.host,
                                 kQgfMaxOutputPixels};
        result->status = Run(options, &decode);
    }
    ReleaseBlock(&decode, decode.buffer);
    return result->status;
}

const char* QgfStatusText(QgfStatus status) {
    switch (status) {
        case QgfStatus::Ok:
            return "ok";
        case QgfStatus::NotQgf:
            return "not a QGF file";
        case QgfStatus::TooLarge:
            return "too large";
        case QgfStatus::NoMemory:
            return "out of memory";
        case QgfStatus::BadData:
            return "corrupt QGF file";
    }
    return "unknown";
}
