#include "files/load_graphic.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "errors/error_box.h"
#include "files/allocation.h"
#include "files/true_picture.h"
#include "inflate/inflater.h"
#include "port/file_system.h"
#include "text/bounded_text.h"

namespace {

// The reader hands out 32-bit offsets, and the file image needs 16 bytes more than the file.
constexpr uint64_t kMaxFileSize = UINT32_MAX - kQgfHeaderSize;

// The file's image is read once, front to back, and the surface grows as it is read: the
// pages the decoder has gone past are given back in steps of this many bytes, so that at
// the end of the decode the file no longer sits beside the whole picture. A few dozen calls
// for a photo, each on a megabyte of pages.
constexpr uint32_t kReleaseStep = uint32_t{1} << 20;

// The decoder's rows are read in bands of about this many bytes, each backed with memory
// just before it is written (see ReadRows).
constexpr uint64_t kPrefaultBand = uint64_t{1} << 20;

struct MemReader {
    uint8_t* data;
    uint32_t offset;
    uint32_t size;
    // The whole pages before data + released have been given back: a page boundary of the
    // image, or 0 before the first release. Never past offset.
    uint32_t released;
};

// Gives back the whole pages between the last release and what the decoder has read. The
// decoder reads the image only through MemRead, front to back, and the loader reads none of
// it once the decode has begun, so nothing before the offset is ever read again.
void ReleaseReadPages(MemReader* reader) {
    const PageRange pages =
        FileDiscardPages(reader->data + reader->released, reader->data + reader->offset);
    if (pages.bytes != 0) {
        reader->released = static_cast<uint32_t>(pages.start + pages.bytes - reader->data);
    }
}

void MemRead(png_structp decoder, png_bytep destination, size_t length) {
    auto* reader = static_cast<MemReader*>(png_get_io_ptr(decoder));
    if (reader->size - reader->offset < length) {
        png_error(decoder, "Read Error");
    }
    std::memcpy(destination, reader->data + reader->offset, length);
    reader->offset += static_cast<uint32_t>(length);
    if (reader->offset - reader->released >= kReleaseStep) {
        ReleaseReadPages(reader);
    }
}

// The window that owns the boxes of the decode under way: the loader's, which is the main
// window. The viewer loads one file at a time, on its one thread.
WindowHandle decoderOwner = nullptr;

// Each warning of the decoder is shown at once, in a box of its own, and decoding goes on;
// a file with thousands of flawed chunks would give thousands of boxes, one after another,
// with no way out but to close each. So the first kMaxWarningBoxes of a load are shown, then
// one box that says that the file's further warnings are not, and no more: the boxes
// that came are those the decoder gives, in its order, and the error that may end the load
// still gets its own box after them.
constexpr int kMaxWarningBoxes = 10;
int warningsShown = 0;

// One box in the form of a decoder box: the name shown is the decoder's error pointer, the
// path, unless there is none.
void ShowDecoderBox(png_structp decoder, png_const_charp message) {
    const char* name = "UNKNOWN (ERROR!)";
    if (decoder != nullptr && png_get_error_ptr(decoder) != nullptr) {
        name = static_cast<const char*>(png_get_error_ptr(decoder));
    }
    FormatText(MessageText, sizeof MessageText, "%s: libpng warning: %s\n", name, message);
    ShowMessageBox(decoderOwner, MessageText, kBoxCaption, kBoxIconError);
}

// Whether a block of the decode under way was refused: then the decode ended for want of
// memory, whatever the decoder said of it.
bool decoderOutOfMemory = false;

// Where the build's libpng inflates through ISA-L (cmake/libpng_simd.cmake), a decode is
// first tried with it, and that try ends, unseen, at the decoder's first message of any
// kind: then the file is decoded again with zlib, whose messages are the ones shown (see
// DecodeFile). A sound file gives no message at all.
#ifdef AQ_PNG_ISAL_BUILT
constexpr bool kIsalInLibpng = true;
#else
constexpr bool kIsalInLibpng = false;
#endif
bool tryingIsal = false;
bool gaveWayToZlib = false;

// Called with every message of the decoder: true when the try with ISA-L ends there. A
// decode that ran out of memory keeps its messages and is not tried again: memory was
// never the inflater's doing.
bool GiveWayToZlib() {
    if (!tryingIsal || decoderOutOfMemory) {
        return false;
    }
    gaveWayToZlib = true;
    return true;
}

void DecoderWarning(png_structp decoder, png_const_charp message) {
    if (GiveWayToZlib()) {
        png_longjmp(decoder, 1);
    }
    if (warningsShown < kMaxWarningBoxes) {
        ShowDecoderBox(decoder, message);
    } else if (warningsShown == kMaxWarningBoxes) {
        ShowDecoderBox(decoder, "further warnings of this file are not shown");
    }
    ++warningsShown;
}

// An error is shown in the same form and ends the decode: control goes back to the
// recovery point, which shows no further box. Jumping there, rather than returning to
// libpng's default handler, keeps that handler from printing the error a second time.
[[noreturn]] void DecoderError(png_structp decoder, png_const_charp message) {
    if (!GiveWayToZlib()) {
        ShowDecoderBox(decoder, message);
    }
    png_longjmp(decoder, 1);
}

png_voidp DecoderAllocate(png_structp /*decoder*/, png_alloc_size_t bytes) {
    void* block = FileAllocate(AllocationSite::Decoder, bytes);
    if (block == nullptr) {
        decoderOutOfMemory = true;
    }
    return block;
}

void DecoderRelease(png_structp /*decoder*/, png_voidp block) {
    FileRelease(block);
}

// Frees the block of buffered rows and the row table, where they exist.
void FreeRows(png_bytep* rows, png_bytep buffered) {
    FileRelease(buffered);
    FileRelease(rows);
}

// The rows, from the table, into which the decoder writes. A picture without interlacing
// is read in bands, and each band's pages are backed with memory just before the decoder
// writes them: one system call a band instead of a page fault for every page of it. Those
// are pages that the decoder's writes would make resident a moment later, so the peak does
// not grow. An interlaced picture writes rows all over the surface in its first pass
// already, and is read whole.
void ReadRows(png_structp decoder, png_infop info, png_bytep* table, uint32_t height,
              uint64_t rowBytes) {
    if (png_get_interlace_type(decoder, info) != PNG_INTERLACE_NONE) {
        png_read_image(decoder, table);
        return;
    }
    // rowBytes is at least 1, since the width is.
    const uint64_t band = rowBytes >= kPrefaultBand ? 1 : kPrefaultBand / rowBytes;
    for (uint32_t first = 0; first < height;) {
        const uint32_t count = static_cast<uint32_t>(band < height - first ? band : height - first);
        FilePrefaultPages(table[first], table[first + count - 1] + rowBytes);
        png_read_rows(decoder, table + first, nullptr, count);
        first += count;
    }
}

// How a decode ended; each failure has shown its box by then.
enum class DecodeEnd {
    Whole,         // the picture is whole
    OwnBox,        // no bitmap or no memory: that failure's own box was shown
    DecoderError,  // the decoder gave up, in its own box
};

// From the decoder's set-up to the end of the stream. The decoder may jump out of any of
// its calls here; the blocks this takes are in *rows and *buffered from the moment they
// exist, for the caller to release whichever way it ends.
DecodeEnd ReadImage(WindowHandle window, ZBsurface* surface, png_structp decoder, png_infop info,
                    MemReader* reader, png_bytep* volatile* rows, volatile png_bytep* buffered) {
    // The decoder would allocate whatever length one of the unused chunks claims, up to
    // 2 GiB, before reading it, and the viewer shows none of them: they are skipped, unread.
    const StreamHeader header = StartReading(decoder, info, reader, MemRead);
    const png_uint_32 width = header.width;
    const png_uint_32 height = header.height;
    RequestTruePicture(decoder, info, header.bitDepth, header.colorType, PixelLayout::Bgr24,
                       Passes::Combined);

    // libpng has checked both sizes against its limits, which are below 2^31.
    if (ZBmake(window, surface, static_cast<int32_t>(width), static_cast<int32_t>(height), 24, 1) !=
        1) {
        return DecodeEnd::OwnBox;
    }
    const uint64_t stride = SurfaceStride(surface);
    const uint64_t rowBytes = png_get_rowbytes(decoder, info);

    *rows = static_cast<png_bytep*>(
        FileAllocate(AllocationSite::RowTable, uint64_t{height} * sizeof(png_bytep)));
    if (*rows == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        return DecodeEnd::OwnBox;
    }
    // A row that fits in the stride is decoded straight into the surface: libpng writes
    // only the row's own bytes, so the padding after it keeps the surface's zeros. Rows
    // longer than the stride are decoded into buffers of their own, all in one block: a
    // small file that claims a million short rows must not cost a million allocations
    // before its first row is read.
    const bool direct = rowBytes <= stride;
    if (!direct) {
        const uint64_t bufferedBytes = uint64_t{height} * rowBytes;
        *buffered =
            bufferedBytes <= SIZE_MAX
                ? static_cast<png_bytep>(FileAllocate(AllocationSite::RowBuffers, bufferedBytes))
                : nullptr;
        if (*buffered == nullptr) {
            ErrorBox(window, ErrMemory, nullptr);
            return DecodeEnd::OwnBox;
        }
    }
    png_bytep* const table = *rows;
    for (uint32_t i = 0; i < height; ++i) {
        table[i] = direct ? surface->pixels + i * stride : *buffered + i * rowBytes;
    }

    ReadRows(decoder, info, table, height, rowBytes);
    png_read_end(decoder, info);

    if (!direct) {
        const size_t copied = rowBytes < stride ? rowBytes : stride;
        for (uint32_t i = 0; i < height; ++i) {
            std::memcpy(surface->pixels + i * stride, table[i], copied);
        }
    }
    return DecodeEnd::Whole;
}

// Decodes the restored PNG stream in `image` into the surface. Releases the decoder and
// the rows on every path, all through the one way out at the end; the caller keeps the
// file and its image.
//
// libpng reports errors by longjmp back into this function, which skips destructors: from
// the setjmp on only plain pointers and integers live here, and those that change after
// it are volatile.
DecodeEnd DecodePng(WindowHandle window, ZBsurface* surface, const char* path, MemReader* reader) {
    decoderOwner = window;
    warningsShown = 0;
    decoderOutOfMemory = false;
    png_structp decoder = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (decoder == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        return DecodeEnd::OwnBox;
    }
    // The decoder's blocks come from the same heap as the loader's own, through one door.
    png_set_mem_fn(decoder, nullptr, DecoderAllocate, DecoderRelease);
    png_set_error_fn(decoder, const_cast<char*>(path), DecoderError, DecoderWarning);
    png_infop info = png_create_info_struct(decoder);

    png_bytep* volatile rows = nullptr;
    volatile png_bytep buffered = nullptr;
    volatile DecodeEnd end = DecodeEnd::OwnBox;
    if (info == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
    } else if (setjmp(png_jmpbuf(decoder)) == 0) {
        end = ReadImage(window, surface, decoder, info, reader, &rows, &buffered);
    } else {
        end = DecodeEnd::DecoderError;
    }

    png_destroy_read_struct(&decoder, &info, nullptr);
    FreeRows(rows, buffered);
    return end;
}

// The file's `size` bytes from where `fd` stands into `image`; false after the box of a
// failed read.
bool ReadInto(WindowHandle window, int fd, uint8_t* image, uint64_t size) {
    // The read fills every page of the block: backed beforehand, it takes no page faults.
    FilePrefaultPages(image, image + size);
    if (ReadFully(fd, image, size) != static_cast<int64_t>(size)) {
        ErrorBox(window, ErrRead, nullptr);
        return false;
    }
    return true;
}

// The whole file in a new block, with kQgfHeaderSize zero bytes behind it, and its size;
// none, after its box, when the file cannot be read or no memory could be had.
uint8_t* ReadFileImage(WindowHandle window, int fd, uint64_t* size) {
    if (!OpenFileSize(fd, size)) {
        ErrorBox(window, ErrRead, nullptr);
        return nullptr;
    }
    auto* image =
        *size <= kMaxFileSize
            ? static_cast<uint8_t*>(FileAllocate(AllocationSite::FileImage, *size + kQgfHeaderSize))
            : nullptr;
    if (image == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        return nullptr;
    }
    // The spare bytes keep the magic's comparison and the restore inside the block for a
    // short file, and zeroed they can never match.
    std::memset(image + *size, 0, kQgfHeaderSize);
    if (!ReadInto(window, fd, image, *size)) {
        FileRelease(image);
        return nullptr;
    }
    return image;
}

// The PNG stream of a QGF file in `image`, decoded into the surface. ISA-L's verdicts on a
// damaged stream are not zlib's (inflate/inflater.h): it gives up a stream where it
// cannot vouch for zlib's, and it takes some streams that zlib refuses, where the decoder
// then fails or warns on what follows (the chunk's CRC, the end of the image data). So
// the try with ISA-L stands only when the decoder had nothing at all to say; at its first
// message, or when ISA-L gave a stream up, what it decoded is dropped unseen and the file
// is decoded again with zlib, whose end is the one that counts: read again from `fd` when
// the first try gave pages of the file back. A decode that ran out of memory or could not
// have its bitmap has shown its box: that was never the inflater's doing.
DecodeEnd DecodeFile(WindowHandle window, ZBsurface* surface, const char* path, int fd,
                     uint8_t* image, uint32_t size) {
    std::memcpy(image, kPngRestoreHeader, kQgfHeaderSize);
    MemReader reader = {image, 0, size, 0};
    const uint64_t givenUp = ThreadIsalCounts().givenUp;
    tryingIsal = kIsalInLibpng && ThreadInflater() == Inflater::Isal;
    gaveWayToZlib = false;
    const DecodeEnd end = DecodePng(window, surface, path, &reader);
    tryingIsal = false;
    const bool silentGiveUp = end == DecodeEnd::Whole && ThreadIsalCounts().givenUp != givenUp;
    if (!gaveWayToZlib && !silentGiveUp) {
        return end;
    }
    if (reader.released != 0) {
        if (!RewindFile(fd)) {
            ErrorBox(window, ErrRead, nullptr);
            return DecodeEnd::OwnBox;
        }
        if (!ReadInto(window, fd, image, size)) {
            return DecodeEnd::OwnBox;
        }
        std::memcpy(image, kPngRestoreHeader, kQgfHeaderSize);
    }
    const ScopedInflater zlib(Inflater::Zlib);
    reader = {image, 0, size, 0};
    return DecodePng(window, surface, path, &reader);
}

}  // namespace

int LoadGraphic(WindowHandle window, ZBsurface* surface, const char* path, int /*frame*/) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        OpenReadFailedBox(window, path);
        return 0;
    }
    uint64_t size = 0;
    uint8_t* image = ReadFileImage(window, fd, &size);
    if (image == nullptr) {
        CloseFile(fd);
        return 0;
    }
    if (std::memcmp(image, kQgfMagic, sizeof kQgfMagic) != 0) {
        CloseFile(fd);
        FileRelease(image);
        CopyText(MessageText, sizeof MessageText, "header id error");
        ErrorBox(window, ErrGeneral, MessageText);
        return 0;
    }
    // The file stays open until the decode has ended, for a second reading (DecodeFile).
    const DecodeEnd end = DecodeFile(window, surface, path, fd, image, static_cast<uint32_t>(size));
    CloseFile(fd);
    FileRelease(image);
    if (end != DecodeEnd::Whole) {
        return 0;
    }
    CopyText(surface->path, sizeof surface->path, path);
    surface->frameCount = 1;
    surface->frameIndex = 1;
    return 1;
}
