// The gdk-pixbuf loader module for QGF: with it every program that opens images through
// gdk-pixbuf (GTK's image widgets and file chooser previews, image viewers, the
// gdk-pixbuf-thumbnailer behind file managers' thumbnails) reads QGF files, and shows the
// picture the viewer shows. gdk-pixbuf picks the module by the type image/x-qgf, which
// the desktop's file types give a file that begins with the "QueltGF" magic; a host that
// hands it anything else (by the format's name) gets an error at the first byte that is
// not the magic.
//
// Bounded by what the host asks for, not by what the file claims: the magic and the size
// are checked before anything else is read, reading stops at the end of the picture's
// data, and the picture is decoded row by row straight into the size the host asked for
// (the size-prepared signal of every size-aware load, the thumbnailer's among them), so a
// thumbnail costs the thumbnail's memory and a few rows whatever the picture's size. Each
// load's state is its own, so the module declares itself thread-safe.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/qgf_decoder.h"
#include "tools/plugins/fed_decode.h"
#include "tools/plugins/file_size.h"

namespace {

// The host's pixels: a pixbuf of three bytes a pixel, red first, made when the decoder
// knows the size it is to have.
bool ProvidePixbuf(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* made = static_cast<GdkPixbuf**>(host);
    // The sizes are below 2^31, as PNG allows; gdk-pixbuf refuses what it cannot hold.
    *made = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(width),
                           static_cast<int>(height));
    if (*made == nullptr) {
        return false;
    }
    *pixels = {gdk_pixbuf_get_pixels(*made), static_cast<size_t>(gdk_pixbuf_get_rowstride(*made))};
    return true;
}

GdkPixbufError ErrorCode(QgfStatus status) {
    switch (status) {
        case QgfStatus::TooLarge:
        case QgfStatus::NoMemory:
            return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
        case QgfStatus::NotQgf:
            return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
        default:
            return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    }
}

void SetError(GError** error, QgfStatus status, const char* message) {
    g_set_error(error, GDK_PIXBUF_ERROR, ErrorCode(status), "Cannot read the QGF image (%s): %s",
                QgfStatusText(status), message);
}

constexpr char kNotQgf[] = "it does not begin with \"QueltGF\"";

// The pixbuf of a decode, or none with the error set.
GdkPixbuf* Finished(QgfStatus status, const QgfResult& result, GdkPixbuf* pixbuf, GError** error) {
    if (status == QgfStatus::Ok) {
        return pixbuf;
    }
    if (pixbuf != nullptr) {
        g_object_unref(pixbuf);
    }
    SetError(error, result.status, result.message);
    return nullptr;
}

int64_t ReadFile(void* source, uint8_t* buffer, size_t size) {
    auto* file = static_cast<FILE*>(source);
    const size_t got = std::fread(buffer, 1, size, file);
    return got == 0 && std::ferror(file) != 0 ? -1 : static_cast<int64_t>(got);
}

// Whole-file loading, as gdk_pixbuf_new_from_file does it: the picture at its own size.
// What is not a regular file (a pipe, a device) is refused before a byte of it is read:
// its reads may never end, and the viewer does not read it either.
GdkPixbuf* LoadFile(FILE* file, GError** error) {
    uint64_t size = 0;
    if (KindOfFile(fileno(file), &size) != FileKind::Regular) {
        SetError(error, QgfStatus::BadData, "it is not a regular file");
        return nullptr;
    }
    const long at = std::ftell(file);
    if (at > 0 && static_cast<uint64_t>(at) <= size) {
        size -= static_cast<uint64_t>(at);
    }
    GdkPixbuf* pixbuf = nullptr;
    const QgfStreamRequest request = {ReadFile, file,          size,    0,      PixelLayout::Rgb24,
                                      nullptr,  ProvidePixbuf, &pixbuf, nullptr};
    QgfResult result;
    const QgfStatus status = QgfDecodeStream(request, &result);
    return Finished(status, result, pixbuf, error);
}

// Incremental loading, as GdkPixbufLoader (and so every size-aware load) does it. The
// header's bytes are gathered until they tell the size, which the host may change; then the
// decode starts and takes every later piece as it comes.
struct Load {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    uint8_t head[kQgfInfoBytes];
    size_t headBytes;
    uint64_t fileBytes;  // all the host has handed over, counted against the decoder's limit
    uint32_t wantedWidth;
    uint32_t wantedHeight;
    GdkPixbuf* pixbuf;
    FedDecode* decode;
    bool failed;
};

// The decode's size: the one the host chose when it was told the picture's.
bool ChooseWanted(void* host, uint32_t* width, uint32_t* height) {
    const auto* load = static_cast<const Load*>(host);
    *width = load->wantedWidth;
    *height = load->wantedHeight;
    return true;
}

bool ProvideLoadPixbuf(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    return ProvidePixbuf(&static_cast<Load*>(host)->pixbuf, width, height, pixels);
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** /*error*/) {
    Load* load = g_new0(Load, 1);
    load->sizeFunc = sizeFunc;
    load->preparedFunc = preparedFunc;
    load->updatedFunc = updatedFunc;
    load->userData = userData;
    return load;
}

// Tells the host the size the header claims, so that a host that wants only the size
// (gdk_pixbuf_get_file_info) can stop there, and one that wants another size (a thumbnail)
// says which: one that sets it to zero asks for nothing more. Then starts the decode.
bool TellSizeAndStart(Load* load, GError** error) {
    QgfInfo info;
    const QgfStatus status = QgfReadInfo(load->head, load->headBytes, &info);
    if (status != QgfStatus::Ok) {
        SetError(error, status,
                 status == QgfStatus::NotQgf ? kNotQgf : "its header holds no size PNG allows");
        return false;
    }
    int width = static_cast<int>(info.width);
    int height = static_cast<int>(info.height);
    if (load->sizeFunc != nullptr) {
        load->sizeFunc(&width, &height, load->userData);
    }
    if (width <= 0 || height <= 0) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                            "The QGF image was asked for at no size");
        return false;
    }
    load->wantedWidth = static_cast<uint32_t>(width);
    load->wantedHeight = static_cast<uint32_t>(height);
    const QgfStreamRequest request = {
        nullptr,           nullptr, kQgfSizeUnknown, 0, PixelLayout::Rgb24, ChooseWanted,
        ProvideLoadPixbuf, load,    nullptr};
    load->decode = StartFedDecode(request);
    if (load->decode == nullptr) {
        SetError(error, QgfStatus::NoMemory, "no thread for the decode");
        return false;
    }
    FeedDecode(load->decode, load->head, load->headBytes);
    return true;
}

gboolean LoadIncrement(gpointer context, const guchar* buffer, guint size, GError** error) {
    auto* load = static_cast<Load*>(context);
    if (load->failed) {
        return FALSE;
    }
    load->fileBytes += size;
    if (load->fileBytes > kQgfStreamMaxFileBytes) {
        SetError(error, QgfStatus::TooLarge,
                 "the file is larger than 1 GiB, the most a plug-in reads");
        load->failed = true;
        return FALSE;
    }
    if (load->decode == nullptr) {
        const size_t taken = std::min<size_t>(size, sizeof load->head - load->headBytes);
        std::memcpy(load->head + load->headBytes, buffer, taken);
        load->headBytes += taken;
        buffer += taken;
        size -= static_cast<guint>(taken);
        // What is no QGF file is refused at its first bytes, whatever else is still to come.
        if (!QgfStartsLikeQgf(load->head, load->headBytes)) {
            SetError(error, QgfStatus::NotQgf, kNotQgf);
            load->failed = true;
            return FALSE;
        }
        if (load->headBytes < sizeof load->head) {
            return TRUE;  // not yet
        }
        if (!TellSizeAndStart(load, error)) {
            load->failed = true;
            return FALSE;
        }
    }
    // Once the decode has ended, the rest of the file is the host's to read: the picture is
    // whole, or the decode failed and says so when the load stops.
    if (size > 0 && !FedDecodeEnded(load->decode)) {
        FeedDecode(load->decode, buffer, size);
    }
    return TRUE;
}

// A file that ended before its header told the size: the decoder says why it fails, from
// the bytes there are.
QgfStatus DecodeHead(Load* load, QgfResult* result) {
    struct Head {
        const uint8_t* bytes;
        size_t left;
    } head = {load->head, load->headBytes};
    auto readHead = [](void* source, uint8_t* buffer, size_t size) -> int64_t {
        auto* from = static_cast<Head*>(source);
        const size_t count = size < from->left ? size : from->left;
        std::memcpy(buffer, from->bytes, count);
        from->bytes += count;
        from->left -= count;
        return static_cast<int64_t>(count);
    };
    const QgfStreamRequest request = {
        readHead,          &head, load->headBytes, 0, PixelLayout::Rgb24, nullptr,
        ProvideLoadPixbuf, load,  nullptr};
    return QgfDecodeStream(request, result);
}

gboolean StopLoad(gpointer context, GError** error) {
    auto* load = static_cast<Load*>(context);
    GdkPixbuf* pixbuf = nullptr;
    if (!load->failed) {
        QgfResult result;
        const QgfStatus status = load->decode != nullptr ? FinishFedDecode(load->decode, &result)
                                                         : DecodeHead(load, &result);
        load->decode = nullptr;
        pixbuf = Finished(status, result, load->pixbuf, error);
    } else if (load->decode != nullptr) {
        QgfResult result;
        FinishFedDecode(load->decode, &result);
        if (load->pixbuf != nullptr) {
            g_object_unref(load->pixbuf);
        }
    }
    if (pixbuf != nullptr) {
        if (load->preparedFunc != nullptr) {
            load->preparedFunc(pixbuf, nullptr, load->userData);
        }
        if (load->updatedFunc != nullptr) {
            load->updatedFunc(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf),
                              gdk_pixbuf_get_height(pixbuf), load->userData);
        }
        g_object_unref(pixbuf);  // the host took its own reference when it was prepared
    }
    const bool loaded = pixbuf != nullptr;
    g_free(load);
    return loaded ? TRUE : FALSE;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->load = LoadFile;
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    // gdk-pixbuf keeps pointers to these for the life of the process, and never writes them.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<char*>("QueltGF"), nullptr, 100},
        {nullptr, nullptr, 0},
    };
    static const char* mimeTypes[] = {"image/x-qgf", nullptr};
    static const char* extensions[] = {"qgf", nullptr};
    info->name = const_cast<char*>("qgf");
    info->signature = signature;
    info->description = const_cast<char*>("QGF image");
    info->mime_types = const_cast<char**>(mimeTypes);
    info->extensions = const_cast<char**>(extensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<char*>("MIT");
}

}  // extern "C"
