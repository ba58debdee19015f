#include "files/qgf_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/qgf_format.h"
#include "inflate/inflater.h"

namespace {

constexpr png_uint_32 kImageDataChunk = 0x49444154;  // "IDAT", as the decoder names chunks

// One decode's state. It lives in QgfDecode's frame, outside the function that holds the
// decoder's recovery point, so what the callbacks wrote into it is still there after the
// decoder jumped back.
struct Decode {
    const uint8_t* data;
    size_t size;
    uint64_t offset;  // bytes of the restored stream handed to the decoder so far
    uint64_t rowsToDecode;
    uint64_t rowsDecoded;
    uint64_t dataAfterPicture;  // compressed image data read once the picture was whole
    bool stoppedAfterPicture;
    bool allocationFailed;
    const QgfAllocator* allocator;
    QgfResult* result;
};

void SetMessage(QgfResult* result, const char* message) {
    std::snprintf(result->message, sizeof result->message, "%s", message);
}

uint32_t Big32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// The bytes of the PNG stream: the restored signature and IHDR start in place of the QGF
// header, the file's own bytes from there on. The host's bytes are never written.
void ReadStream(png_structp decoder, png_bytep destination, size_t length) {
    auto* decode = static_cast<Decode*>(png_get_io_ptr(decoder));
    if (decode->size - decode->offset < length) {
        png_error(decoder, "Read Error");
    }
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
    std::memcpy(destination + from, decode->data + decode->offset + from, length - from);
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
    auto* decode = static_cast<Decode*>(png_get_mem_ptr(decoder));
    void* block = decode->allocator != nullptr
                      ? decode->allocator->allocate(decode->allocator->context, bytes)
                      : std::malloc(bytes);
    if (block == nullptr) {
        decode->allocationFailed = true;
    }
    return block;
}

void Release(png_structp decoder, png_voidp block) {
    auto* decode = static_cast<Decode*>(png_get_mem_ptr(decoder));
    if (decode->allocator != nullptr) {
        decode->allocator->release(decode->allocator->context, block);
    } else {
        std::free(block);
    }
}

// The bytes the viewer's surface would take: rows of blue, green and red, each padded to
// four bytes.
uint64_t SurfaceBytes(uint32_t width, uint32_t height) {
    return (uint64_t{width} * 3 + 3) / 4 * 4 * height;
}

// Writes the rows the decoder hands out, pass by pass, straight into the host's memory.
void ReadRows(png_structp decoder, const QgfPixels& pixels, uint32_t height, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(decoder, pixels.rows + uint64_t{y} * pixels.stride, nullptr);
        }
    }
}

// The decode proper. libpng reports errors by a jump back to the recovery point here, which
// skips destructors: from the setjmp on only plain pointers and integers live in this
// frame, none changes after it, and everything else is in `decode`.
QgfStatus DecodeStream(const QgfRequest& request, Decode* decode) {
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
            result->stoppedAfterPicture = true;
            SetMessage(result, "extra compressed data after the picture: not read to its end");
            return QgfStatus::Ok;
        }
        return decode->allocationFailed ? QgfStatus::NoMemory : QgfStatus::BadData;
    }

    const StreamHeader header = StartReading(decoder, info, decode, ReadStream);
    const png_uint_32 width = header.width;
    const png_uint_32 height = header.height;
    result->width = width;
    result->height = height;
    if (SurfaceBytes(width, height) > kQgfMaxPictureBytes) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "the picture is larger than 2 GiB");
        return QgfStatus::TooLarge;
    }
    decode->rowsToDecode = RowsInStream(width, height, header.interlace != PNG_INTERLACE_NONE);
    png_set_read_user_transform_fn(decoder, CountRow);
    RequestTruePicture(decoder, info, header.bitDepth, header.colorType, request.layout);

    const uint64_t rowBytes = uint64_t{width} * BytesPerPixel(request.layout);
    if (png_get_rowbytes(decoder, info) != rowBytes) {
        // Every kind the settings know comes out at this size; anything else is refused
        // rather than written past the host's rows.
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "a kind of image that cannot be brought to the picture's layout");
        return QgfStatus::BadData;
    }
    QgfPixels pixels = {nullptr, 0};
    if (!request.provide(request.host, width, height, &pixels) || pixels.rows == nullptr ||
        pixels.stride < rowBytes) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        SetMessage(result, "no memory for the picture");
        return QgfStatus::NoMemory;
    }
    const int passes = header.interlace != PNG_INTERLACE_NONE ? PNG_INTERLACE_ADAM7_PASSES : 1;
    ReadRows(decoder, pixels, height, passes);
    png_read_end(decoder, info);
    png_destroy_read_struct(&decoder, &info, nullptr);
    return QgfStatus::Ok;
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
    Decode decode = {};
    decode.data = request.data;
    decode.size = request.size;
    decode.rowsToDecode = UINT64_MAX;
    decode.allocator = request.allocator;
    decode.result = result;
    // With zlib, whatever the build's libpng has: the modules link the system's, where it
    // is zlib anyway, and a decode here is never done twice (inflate/inflater.h), since the
    // host's pixels are asked for once.
    const ScopedInflater zlib(Inflater::Zlib);
    result->status = DecodeStream(request, &decode);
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
