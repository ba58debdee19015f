/*
 * Turns a stream into rows of pixels in two steps that share one WicPicture. The header step
 * measures the stream, applies the size limits and notes the width and height. The decoding step
 * relies on those notes: it loads the whole file into memory and has the QGF decoder write into
 * rows that ProvideRows allocates on demand. The rows then belong to the picture until
 * ReleasePicture.
 */
#include "tools/wic/wic_picture.h"

#include <wincodec.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/qgf_decoder.h"
#include "tools/wic/wic_bounds.h"

namespace {

// Reads exactly `size` bytes, or fails.
HRESULT ReadExactly(IStream* stream, uint8_t* data, uint64_t size) {
    while (size > 0) {
        // IStream::Read counts in 32 bits, so a larger size goes in pieces of at most 1 GiB: 2.5
        // GiB takes at least three reads. A read that returns less than asked is simply continued.
        const ULONG want = size < (ULONG{1} << 30) ? static_cast<ULONG>(size) : ULONG{1} << 30;
        ULONG got = 0;
        const HRESULT result = stream->Read(data, want, &got);
        if (FAILED(result)) {
            return result;
        }
        if (got == 0) {
            return WINCODEC_ERR_BADIMAGE;  // shorter than it said
        }
        data += got;
        size -= got;
    }
    return S_OK;
}

HRESULT ResultOf(QgfStatus status) {
    switch (status) {
        case QgfStatus::Ok:
            return S_OK;
        case QgfStatus::NotQgf:
            return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
        case QgfStatus::TooLarge:
            return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        case QgfStatus::NoMemory:
            return E_OUTOFMEMORY;
        // Leaves the switch for the same result as a value outside the enumeration.
        case QgfStatus::BadData:
            break;
    }
    return WINCODEC_ERR_BADIMAGE;
}

// The rows the decoder writes: zeroed first, so that every row's padding is zero.
bool ProvideRows(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* picture = static_cast<WicPicture*>(host);
    if (width != picture->width || height != picture->height) {
        return false;  // not what the header said: refused rather than trusted
    }
    // Within kWicMaxPictureBytes, because the size equals the one ReadPictureHeader bounded; so it
    // also fits a 32-bit size_t. A row of 5 pixels takes 16 bytes, 15 of them colour.
    const uint64_t bytes = WicStride(width) * height;
    picture->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (picture->pixels == nullptr) {
        return false;
    }
    *pixels = {picture->pixels, static_cast<size_t>(WicStride(width))};
    return true;
}

}  // namespace

HRESULT ReadPictureHeader(IStream* stream, WicPicture* picture) {
    STATSTG status = {};
    if (FAILED(stream->Stat(&status, STATFLAG_NONAME))) {
        return E_FAIL;
    }
    LARGE_INTEGER none = {};
    ULARGE_INTEGER start = {};
    if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &start)) ||
        start.QuadPart > status.cbSize.QuadPart) {
        return E_FAIL;
    }
    // Counted from the current position, which must therefore be the file's first byte.
    picture->fileBytes = status.cbSize.QuadPart - start.QuadPart;
    uint8_t head[kQgfInfoBytes] = {};
    // A stream shorter than a header is read as far as it goes, and QgfReadInfo judges what there
    // is.
    const uint64_t headBytes =
        picture->fileBytes < kQgfInfoBytes ? picture->fileBytes : kQgfInfoBytes;
    const HRESULT read = ReadExactly(stream, head, headBytes);
    if (FAILED(read)) {
        return read;
    }
    QgfInfo info = {};
    const QgfStatus claimed = QgfReadInfo(head, static_cast<size_t>(headBytes), &info);
    if (claimed != QgfStatus::Ok) {
        return ResultOf(claimed);
    }
    if (picture->fileBytes > kQgfMaxFileBytes ||
        WicStride(info.width) * info.height > kWicMaxPictureBytes) {
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    }
    picture->width = info.width;
    picture->height = info.height;
    return S_OK;
}

HRESULT DecodePicture(IStream* stream, ULARGE_INTEGER start, WicPicture* picture) {
    LARGE_INTEGER at = {};
    // The header step left the stream behind the header, while the decoder needs the file from its
    // beginning.
    at.QuadPart = static_cast<LONGLONG>(start.QuadPart);
    if (FAILED(stream->Seek(at, STREAM_SEEK_SET, nullptr))) {
        return E_FAIL;
    }
    if (picture->fileBytes > SIZE_MAX) {
        return E_OUTOFMEMORY;  // a 32-bit process cannot hold the file
    }
    auto* file = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(picture->fileBytes)));
    if (file == nullptr) {
        return E_OUTOFMEMORY;
    }
    HRESULT result = ReadExactly(stream, file, picture->fileBytes);
    if (SUCCEEDED(result)) {
        const QgfRequest request = {file,
                                    static_cast<size_t>(picture->fileBytes),
                                    PixelLayout::Bgr24,
                                    ProvideRows,
                                    picture,
                                    nullptr};
        QgfResult decoded;
        result = ResultOf(QgfDecode(request, &decoded));
    }
    std::free(file);
    // A failure may come after ProvideRows has allocated, so half-decoded rows are dropped here
    // and pixels is null again.
    if (FAILED(result)) {
        ReleasePicture(picture);
    }
    return result;
}

// May be called with no pixels, or twice: free takes null, and the pointer is cleared.
void ReleasePicture(WicPicture* picture) {
    std::free(picture->pixels);
    picture->pixels = nullptr;
}
