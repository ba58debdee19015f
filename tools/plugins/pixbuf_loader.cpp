// The gdk-pixbuf loader module for QGF: with it every program that opens images through
// gdk-pixbuf (GTK's image widgets and file chooser previews, image viewers, the
// gdk-pixbuf-thumbnailer behind file managers' thumbnails) reads QGF files, and shows the
// picture the viewer shows. gdk-pixbuf picks the module by the type image/x-qgf, which
// the desktop's file types give a file that begins with the "QueltGF" magic; a host that
// hands it anything else (by the format's name) gets an error at the first byte that is
// not the magic.
//
// The bytes are gathered as they come and decoded once they are all there; the module's
// only state is that of one load, so it declares itself thread-safe.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdio>

#include "files/qgf_decoder.h"

namespace {

// The host's pixels: a pixbuf of three bytes a pixel, red first, made when the decoder
// knows the size.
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

// The picture of the whole file, or none with the error set.
GdkPixbuf* DecodeToPixbuf(const uint8_t* data, size_t size, GError** error) {
    GdkPixbuf* pixbuf = nullptr;
    const QgfRequest request = {data, size, PixelLayout::Rgb24, ProvidePixbuf, &pixbuf, nullptr};
    QgfResult result;
    if (QgfDecode(request, &result) != QgfStatus::Ok) {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        SetError(error, result.status, result.message);
        return nullptr;
    }
    return pixbuf;
}

constexpr char kNotQgf[] = "it does not begin with \"QueltGF\"";

// Whole-file loading, as gdk_pixbuf_new_from_file does it. A file that is no QGF file is
// refused at its first bytes, without reading the rest.
GdkPixbuf* LoadFile(FILE* file, GError** error) {
    GByteArray* bytes = g_byte_array_new();
    guint8 buffer[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes->len + uint64_t{got} > kQgfMaxFileBytes) {
            g_byte_array_unref(bytes);
            SetError(error, QgfStatus::TooLarge, "the file is larger than 4 GiB");
            return nullptr;
        }
        g_byte_array_append(bytes, buffer, static_cast<guint>(got));
        if (!QgfStartsLikeQgf(bytes->data, bytes->len)) {
            g_byte_array_unref(bytes);
            SetError(error, QgfStatus::NotQgf, kNotQgf);
            return nullptr;
        }
    }
    GdkPixbuf* pixbuf = nullptr;
    if (std::ferror(file) != 0) {
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_IO, "Cannot read the QGF file");
    } else {
        pixbuf = DecodeToPixbuf(bytes->data, bytes->len, error);
    }
    g_byte_array_unref(bytes);
    return pixbuf;
}

// Incremental loading, as GdkPixbufLoader (and so every size-aware load) does it.
struct Load {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    GByteArray* bytes;
    bool sizeTold;
    bool failed;
};

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** /*error*/) {
    Load* load = g_new0(Load, 1);
    load->sizeFunc = sizeFunc;
    load->preparedFunc = preparedFunc;
    load->updatedFunc = updatedFunc;
    load->userData = userData;
    load->bytes = g_byte_array_new();
    return load;
}

// Tells the host the size as soon as the header holds it, so that a host that wants only
// the size (gdk_pixbuf_get_file_info) can stop there; one that sets it to zero asks for
// nothing more.
bool TellSize(Load* load, GError** error) {
    if (load->bytes->len < kQgfInfoBytes) {
        return true;  // not yet
    }
    QgfInfo info;
    const QgfStatus status = QgfReadInfo(load->bytes->data, load->bytes->len, &info);
    if (status != QgfStatus::Ok) {
        SetError(error, status,
                 status == QgfStatus::NotQgf ? kNotQgf : "its header holds no size PNG allows");
        return false;
    }
    load->sizeTold = true;
    int width = static_cast<int>(info.width);
    int height = static_cast<int>(info.height);
    if (load->sizeFunc != nullptr) {
        load->sizeFunc(&width, &height, load->userData);
    }
    if (width == 0 || height == 0) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                            "The QGF image was asked for at no size");
        return false;
    }
    return true;
}

gboolean LoadIncrement(gpointer context, const guchar* buffer, guint size, GError** error) {
    auto* load = static_cast<Load*>(context);
    if (load->failed) {
        return FALSE;
    }
    if (load->bytes->len + uint64_t{size} > kQgfMaxFileBytes) {
        SetError(error, QgfStatus::TooLarge, "the file is larger than 4 GiB");
        load->failed = true;
        return FALSE;
    }
    g_byte_array_append(load->bytes, buffer, size);
    // What is no QGF file is refused at its first bytes, whatever else is still to come.
    if (!QgfStartsLikeQgf(load->bytes->data, load->bytes->len)) {
        SetError(error, QgfStatus::NotQgf, kNotQgf);
        load->failed = true;
        return FALSE;
    }
    if (!load->sizeTold && !TellSize(load, error)) {
        load->failed = true;
        return FALSE;
    }
    return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
    auto* load = static_cast<Load*>(context);
    GdkPixbuf* pixbuf = nullptr;
    if (!load->failed) {
        // A file too short for its header has told no size; the decoder says why it fails.
        pixbuf = DecodeToPixbuf(load->bytes->data, load->bytes->len, error);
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
    g_byte_array_unref(load->bytes);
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
