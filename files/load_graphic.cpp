#include "files/load_graphic.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors/error_box.h"
#include "errors/text.h"
#include "files/allocation.h"
#include "files/true_picture.h"
#include "shell/view_settings.h"

namespace {

// The reader hands out 32-bit offsets, and the file image needs 16 bytes more than the file.
constexpr uint64_t kMaxFileSize = UINT32_MAX - kQgfHeaderSize;

struct MemReader {
    const uint8_t* data;
    uint32_t offset;
    uint32_t size;
};

void MemRead(png_structp decoder, png_bytep destination, size_t length) {
    auto* reader = static_cast<MemReader*>(png_get_io_ptr(decoder));
    if (reader->size - reader->offset < length) {
        png_error(decoder, "Read Error");
    }
    std::memcpy(destination, reader->data + reader->offset, length);
    reader->offset += static_cast<uint32_t>(length);
}

// The decoder's messages of the decode under way, each a line in the form of a decoder
// box. They are shown together, in one box, when the decode ends: libpng reports a bad
// IHDR as one warning per fault and then an error, and a refused file must cost the user
// one box, not one for each of its faults.
char decoderMessages[kMessageTextSize];

// One message in the form of a decoder box.
void FormatDecoderLine(char* line, size_t size, png_structp decoder, png_const_charp message) {
    const char* name = "UNKNOWN (ERROR!)";
    if (decoder != nullptr && png_get_error_ptr(decoder) != nullptr) {
        name = static_cast<const char*>(png_get_error_ptr(decoder));
    }
    FormatText(line, size, "%s: libpng warning: %s\n", name, message);
}

void DecoderWarning(png_structp decoder, png_const_charp message) {
    char line[kMessageTextSize];
    FormatDecoderLine(line, sizeof line, decoder, message);
    AppendText(decoderMessages, sizeof decoderMessages, line);
}

// Drops the last warnings, whole lines at a time, until `room` bytes are free behind them.
void MakeRoomBehindWarnings(size_t room) {
    size_t length = std::strlen(decoderMessages);
    while (length > 0 && length + room > sizeof decoderMessages - 1) {
        // Back to the line break that ends the line before the last one, if any.
        length = length - 1;
        while (length > 0 && decoderMessages[length - 1] != '\n') {
            --length;
        }
        decoderMessages[length] = '\0';
    }
}

// An error ends the decode: its message is what the user most needs to read, so earlier
// warnings give way to it, never the other way round. Control then goes back to the
// recovery point, which shows the messages. Jumping there, rather than returning to
// libpng's default handler, keeps that handler from printing the error a second time.
[[noreturn]] void DecoderError(png_structp decoder, png_const_charp message) {
    char line[kMessageTextSize];
    FormatDecoderLine(line, sizeof line, decoder, message);
    MakeRoomBehindWarnings(std::strlen(line));
    AppendText(decoderMessages, sizeof decoderMessages, line);
    png_longjmp(decoder, 1);
}

// Shows the decode's messages, if there are any, in one box.
void ShowDecoderMessages() {
    if (decoderMessages[0] == '\0') {
        return;
    }
    CopyText(MessageText, sizeof MessageText, decoderMessages);
    decoderMessages[0] = '\0';
    ShowMessageBox(ViewSettings.mainWindow, MessageText, kBoxCaption, kBoxIconError);
}

// A decode that fails for want of a bitmap or of memory shows that failure's own box, and
// only that one: the warnings about a file that cannot be shown go with it.
void DropDecoderMessages() {
    decoderMessages[0] = '\0';
}

png_voidp DecoderAllocate(png_structp /*decoder*/, png_alloc_size_t bytes) {
    return FileAllocate(AllocationSite::Decoder, bytes);
}

void DecoderRelease(png_structp /*decoder*/, png_voidp block) {
    FileRelease(block);
}

// Frees the block of buffered rows and the row table, where they exist.
void FreeRows(png_bytep* rows, png_bytep buffered) {
    FileRelease(buffered);
    FileRelease(rows);
}

// Decodes the restored PNG stream in `image` into the surface. Releases the decoder and
// the rows on every path; the caller keeps the file and its image.
//
// libpng reports errors by longjmp back into this function, which skips destructors: from
// the setjmp on only plain pointers and integers live here, and those that change after
// it are volatile.
int DecodePng(WindowHandle window, ZBsurface* surface, const char* path, MemReader* reader) {
    png_structp decoder = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (decoder == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        return 0;
    }
    // The decoder's blocks come from the same heap as the loader's own, through one door.
    png_set_mem_fn(decoder, nullptr, DecoderAllocate, DecoderRelease);
    png_set_error_fn(decoder, const_cast<char*>(path), DecoderError, DecoderWarning);
    png_infop info = png_create_info_struct(decoder);
    if (info == nullptr) {
        png_destroy_read_struct(&decoder, nullptr, nullptr);
        ErrorBox(window, ErrMemory, nullptr);
        return 0;
    }

    png_bytep* volatile rows = nullptr;
    volatile png_bytep buffered = nullptr;
    DropDecoderMessages();
    if (setjmp(png_jmpbuf(decoder)) != 0) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        FreeRows(rows, buffered);
        ShowDecoderMessages();
        return 0;
    }

    png_set_read_fn(decoder, reader, MemRead);
    png_set_sig_bytes(decoder, 0);
    // The decoder would allocate whatever length one of these chunks claims, up to 2 GiB,
    // before reading it, and the viewer shows none of them: they are skipped, unread.
    SkipUnusedChunks(decoder);
    png_read_info(decoder, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(decoder, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    RequestTruePicture(decoder, info, bitDepth, colorType, PixelLayout::Bgr24);

    // libpng has checked both sizes against its limits, which are below 2^31.
    if (ZBmake(window, surface, static_cast<int32_t>(width), static_cast<int32_t>(height), 24, 1) !=
        1) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        DropDecoderMessages();
        return 0;
    }
    const uint64_t stride = SurfaceStride(surface);
    const uint64_t rowBytes = png_get_rowbytes(decoder, info);

    rows = static_cast<png_bytep*>(
        FileAllocate(AllocationSite::RowTable, uint64_t{height} * sizeof(png_bytep)));
    if (rows == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        png_destroy_read_struct(&decoder, &info, nullptr);
        DropDecoderMessages();
        return 0;
    }
    // Rows that do not fit the stride exactly are decoded into buffers of their own, all
    // in one block: a small file that claims a million short rows must not cost a million
    // allocations before its first row is read.
    const bool direct = rowBytes == stride;
    if (!direct) {
        const uint64_t bufferedBytes = uint64_t{height} * rowBytes;
        buffered =
            bufferedBytes <= SIZE_MAX
                ? static_cast<png_bytep>(FileAllocate(AllocationSite::RowBuffers, bufferedBytes))
                : nullptr;
        if (buffered == nullptr) {
            ErrorBox(window, ErrMemory, nullptr);
            png_destroy_read_struct(&decoder, &info, nullptr);
            FreeRows(rows, nullptr);
            DropDecoderMessages();
            return 0;
        }
    }
    for (uint32_t i = 0; i < height; ++i) {
        rows[i] = direct ? surface->pixels + i * stride : buffered + i * rowBytes;
    }

    png_read_image(decoder, rows);
    png_read_end(decoder, info);
    png_destroy_read_struct(&decoder, &info, nullptr);

    if (!direct) {
        const size_t copied = rowBytes < stride ? rowBytes : stride;
        for (uint32_t i = 0; i < height; ++i) {
            std::memcpy(surface->pixels + i * stride, rows[i], copied);
        }
    }
    FreeRows(rows, buffered);
    // The picture is whole; what the decoder warned about while making it is shown now.
    ShowDecoderMessages();
    return 1;
}

// Opens a regular file for buffered reading; none for anything else. The open itself never
// waits: a FIFO would block it until a writer came, and a device or a folder holds no
// image. Such paths fail as a file that cannot be opened.
FILE* OpenRegularFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

}  // namespace

int LoadGraphic(WindowHandle window, ZBsurface* surface, const char* path, int /*frame*/) {
    FILE* file = OpenRegularFile(path);
    if (file == nullptr) {
        FormatText(MessageText, sizeof MessageText, "open read file [%s]", path);
        ErrorBox(window, ErrNotFound, MessageText);
        return 0;
    }
    const int seekEnd = fseeko(file, 0, SEEK_END);
    const off_t end = seekEnd == 0 ? ftello(file) : -1;
    fseeko(file, 0, SEEK_SET);
    clearerr(file);
    if (end < 0) {
        ErrorBox(window, ErrRead, nullptr);
        std::fclose(file);
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(end);

    uint8_t* image =
        size <= kMaxFileSize
            ? static_cast<uint8_t*>(FileAllocate(AllocationSite::FileImage, size + kQgfHeaderSize))
            : nullptr;
    if (image == nullptr) {
        ErrorBox(window, ErrMemory, nullptr);
        std::fclose(file);
        return 0;
    }
    // The spare bytes keep the magic's comparison and the restore inside the block for a
    // short file, and zeroed they can never match.
    std::memset(image + size, 0, kQgfHeaderSize);
    if (std::fread(image, 1, size, file) != size) {
        ErrorBox(window, ErrRead, nullptr);
        FileRelease(image);
        std::fclose(file);
        return 0;
    }
    if (std::memcmp(image, kQgfMagic, sizeof kQgfMagic) != 0) {
        CopyText(MessageText, sizeof MessageText, "header id error");
        ErrorBox(window, ErrGeneral, MessageText);
        FileRelease(image);
        std::fclose(file);
        return 0;
    }
    std::memcpy(image, kPngRestoreHeader, kQgfHeaderSize);
    MemReader reader = {image, 0, static_cast<uint32_t>(size)};

    if (DecodePng(window, surface, path, &reader) != 1) {
        FileRelease(image);
        std::fclose(file);
        return 0;
    }
    std::fclose(file);
    FileRelease(image);
    CopyText(surface->path, sizeof surface->path, path);
    surface->frameCount = 1;
    surface->frameIndex = 1;
    return 1;
}
