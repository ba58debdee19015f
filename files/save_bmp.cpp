/*
 * Turns a surface into a BMP file: the headers are assembled in a local buffer and written first,
 * then the pixel rows. SaveBmp hands 16-bit surfaces to SaveBmp16, which converts them through a
 * one-row heap buffer; other depths go out straight from the surface's memory. Both carry the
 * first failed write along in ok and return 1 only after the commit.
 */
#include "files/save_bmp.h"

#include <cstdlib>
#include <cstring>

#include "errors/error_box.h"
#include "files/allocation.h"
#include "port/file_system.h"

namespace {

// Low byte first, as BMP wants it on any host: 0x1234 is stored as 34 12. Bits above the sixteenth
// are dropped, which lets Put32 pass its whole value for the low half.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

void PutFileHeader(uint8_t* at, uint32_t fileSize, uint32_t pixelOffset) {
    at[0] = 'B';
    at[1] = 'M';
    Put32(at + 2, fileSize);
    Put32(at + 6, 0);  // both reserved fields
    Put32(at + 10, pixelOffset);
}

void PutInfoHeader(uint8_t* at, const BitmapInfoHeader& header) {
    Put32(at, header.biSize);
    Put32(at + 4, static_cast<uint32_t>(header.biWidth));
    Put32(at + 8, static_cast<uint32_t>(header.biHeight));
    Put16(at + 12, header.biPlanes);
    Put16(at + 14, header.biBitCount);
    Put32(at + 16, header.biCompression);
    Put32(at + 20, header.biSizeImage);
    Put32(at + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
    Put32(at + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
    Put32(at + 32, header.biClrUsed);
    Put32(at + 36, header.biClrImportant);
}

// A negative biHeight marks a surface stored top row first, so only a bottom-up one has a header
// height equal to the positive row count.
bool IsBottomUp(const ZBsurface* surface) {
    return surface->header.biHeight == surface->height;
}

// The unfinished file goes before the box: a process can die while it reports (a worker
// whose box goes to a closed pipe), and must not leave it behind.
int ReportWriteFailure(WindowHandle window, const char* path, OutputFile& out) {
    AbandonOutput(out);
    WriteFailedBox(window, path);
    return 0;
}

// Takes 5 bits each for blue, green and red from the low end up and ignores bit 15. Scaling by 8
// makes the brightest value 31 * 8 = 248: the pixel 0x7C1F becomes the bytes 248, 0, 248.
void ConvertRow16(const uint8_t* source, uint8_t* destination, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = source[2 * x] | (source[2 * x + 1] << 8);
        destination[3 * x] = static_cast<uint8_t>((v & 0x1F) * 8);
        destination[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 0x1F) * 8);
        destination[3 * x + 2] = static_cast<uint8_t>(((v >> 10) & 0x1F) * 8);
    }
}

}  // namespace

int SaveBmp(WindowHandle window, const char* path, ZBsurface* surface) {
    // Tested before the output is opened, so an empty surface leaves the file at path alone.
    if (surface->bitsPerPixel == 0) {
        return 0;
    }
    if (surface->bitsPerPixel == 16) {
        return SaveBmp16(window, path, surface);
    }
    OutputFile out;
    if (!OpenOutput(out, path)) {
        OpenWriteFailedBox(window, path);
        return 0;
    }
    const uint32_t colors = surface->header.biClrUsed < 256 ? surface->header.biClrUsed : 256;
    // With 256 colours the pixels start at 14 + 40 + 4 * 256 = 1078; without a colour table, at
    // 54.
    const uint32_t pixelOffset = kBmpHeadersSize + 4 * colors;

    uint8_t headers[kBmpHeadersSize + sizeof surface->colorTable];
    PutFileHeader(headers, pixelOffset + surface->header.biSizeImage, pixelOffset);
    BitmapInfoHeader header = surface->header;
    // A positive height declares the bottom-up order in which the rows are written below, also for
    // a top-down surface.
    header.biHeight = surface->height;
    PutInfoHeader(headers + kBmpFileHeaderSize, header);
    std::memcpy(headers + kBmpHeadersSize, surface->colorTable, 4 * colors);
    bool ok = WriteOutput(out, headers, pixelOffset);

    const uint64_t stride = SurfaceStride(surface);
    const uint64_t rows = static_cast<uint64_t>(surface->height);
    if (IsBottomUp(surface)) {
        ok = ok && WriteOutput(out, surface->pixels, stride * rows);
    } else {
        // The body sees row after the decrement, so three rows go out as 2, 1, 0, and a height of
        // 0 writes nothing.
        for (uint64_t row = rows; ok && row-- > 0;) {
            ok = WriteOutput(out, surface->pixels + row * stride, stride);
        }
    }
    if (!ok || !CommitOutput(out)) {
        return ReportWriteFailure(window, path, out);
    }
    return 1;
}

int SaveBmp16(WindowHandle window, const char* path, ZBsurface* surface) {
    if (surface->bitsPerPixel != 16) {
        return 0;
    }
    OutputFile out;
    if (!OpenOutput(out, path)) {
        OpenWriteFailedBox(window, path);
        return 0;
    }
    // Five pixels need 15 bytes, which padding to a multiple of four makes 16.
    const auto outputStride = static_cast<uint32_t>(DibStride(surface->width, 24));
    const uint64_t inputStride = SurfaceStride(surface);
    BitmapInfoHeader header = surface->header;
    header.biBitCount = 24;
    header.biHeight = surface->height;
    header.biSizeImage = outputStride * static_cast<uint32_t>(surface->height);

    // Zeroed, so that the padding at the end of each row is 0 and not leftover heap bytes.
    auto* row = static_cast<uint8_t*>(FileAllocate(AllocationSite::WriterRow, outputStride));
    if (row == nullptr) {
        AbandonOutput(out);
        ErrorBox(window, ErrMemory, nullptr);
        return 0;
    }
    std::memset(row, 0, outputStride);
    uint8_t headers[kBmpHeadersSize];
    PutFileHeader(headers, kBmpHeadersSize + header.biSizeImage, kBmpHeadersSize);
    PutInfoHeader(headers + kBmpFileHeaderSize, header);
    bool ok = WriteOutput(out, headers, sizeof headers);

    const bool bottomUp = IsBottomUp(surface);
    const uint64_t rows = static_cast<uint64_t>(surface->height);
    for (uint64_t i = 0; ok && i < rows; ++i) {
        // Of four top-down rows, i = 0 takes row 3 and i = 3 takes row 0.
        const uint64_t sourceRow = bottomUp ? i : rows - 1 - i;
        ConvertRow16(surface->pixels + sourceRow * inputStride, row, surface->width);
        // The one row buffer is refilled for the next row, so each row goes out at once.
        ok = WriteOutput(out, row, outputStride) && FlushOutput(out);
    }
    if (!ok || !CommitOutput(out)) {
        FileRelease(row);
        return ReportWriteFailure(window, path, out);
    }
    FileRelease(row);
    return 1;
}
