// The gdk-pixbuf loader module as programs meet it: gdk-pixbuf finds it through a loader
// cache made in the build tree, and picks it for a file by its content, as it does on a
// desktop with the viewer's file type installed. Each picture is the viewer's; each file
// the viewer refuses ends in a gdk-pixbuf error, whole-file and incremental loads alike.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/hard_files.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/shrunk_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_picture.h"

namespace {

// A loaded pixbuf, or the error of a load that gave none.
struct Loaded {
    GdkPixbuf* pixbuf = nullptr;
    GQuark domain = 0;
    std::string error;

    Loaded() = default;
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    Loaded(Loaded&& other) noexcept
        : pixbuf(other.pixbuf), domain(other.domain), error(std::move(other.error)) {
        other.pixbuf = nullptr;
    }
    ~Loaded() {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
    }
    void TakeError(GError* e) {
        if (e != nullptr) {
            domain = e->domain;
            error = e->message;
            g_error_free(e);
        }
    }
};

Loaded FromFile(const std::string& path) {
    Loaded loaded;
    GError* error = nullptr;
    loaded.pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    loaded.TakeError(error);
    return loaded;
}

// Through a GdkPixbufLoader fed `piece` bytes at a time: by the format's name, or found
// from the bytes when `type` is none.
Loaded Incrementally(const Bytes& bytes, size_t piece, const char* type) {
    Loaded loaded;
    GError* error = nullptr;
    GdkPixbufLoader* loader =
        type != nullptr ? gdk_pixbuf_loader_new_with_type(type, &error) : gdk_pixbuf_loader_new();
    if (loader == nullptr) {
        loaded.TakeError(error);
        return loaded;
    }
    bool written = true;
    for (size_t at = 0; written && at < bytes.size(); at += piece) {
        const size_t length = std::min(piece, bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader, bytes.data() + at, length, &error) != FALSE;
    }
    // A failed write has closed the loader already.
    if (written && gdk_pixbuf_loader_close(loader, &error) != FALSE) {
        loaded.pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (loaded.pixbuf != nullptr) {
            g_object_ref(loaded.pixbuf);
        }
    }
    loaded.TakeError(error);
    g_object_unref(loader);
    return loaded;
}

// The pixbuf's rows without their padding, red first; empty unless 8-bit RGB, opaque.
Bytes Rgb(const GdkPixbuf* pixbuf) {
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_has_alpha(pixbuf) ||
        gdk_pixbuf_get_n_channels(pixbuf) != 3) {
        return {};
    }
    Bytes rgb;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
        rgb.insert(rgb.end(), pixels + y * stride, pixels + y * stride + width * 3);
    }
    return rgb;
}

// What every load of a file must agree on with the viewer.
void ExpectAsViewer(const Loaded& loaded, const ViewerPicture& viewer, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_EQ(loaded.pixbuf != nullptr, viewer.shown)
        << "gdk-pixbuf: " << loaded.error << " / the viewer: " << viewer.boxes;
    if (viewer.shown) {
        EXPECT_EQ(gdk_pixbuf_get_width(loaded.pixbuf), static_cast<int>(viewer.width));
        EXPECT_EQ(gdk_pixbuf_get_height(loaded.pixbuf), static_cast<int>(viewer.height));
        EXPECT_EQ(Rgb(loaded.pixbuf), BgrToRgb(viewer.bgr, false));
    } else {
        EXPECT_EQ(loaded.domain, GDK_PIXBUF_ERROR);
        // gdk_pixbuf_new_from_file puts the file's name before the module's message.
        EXPECT_NE(loaded.error.find("Cannot read the QGF image ("), std::string::npos)
            << loaded.error;
    }
}

bool BeginsWithMagic(const Bytes& bytes) {
    static const char kMagic[] = "QueltGF";
    return bytes.size() >= 7 && std::equal(kMagic, kMagic + 7, bytes.begin());
}

TEST(PixbufFormat, IsRegisteredForQgfFilesAndReadsOnly) {
    GSList* formats = gdk_pixbuf_get_formats();
    GdkPixbufFormat* qgf = nullptr;
    for (GSList* at = formats; at != nullptr; at = at->next) {
        auto* format = static_cast<GdkPixbufFormat*>(at->data);
        gchar* name = gdk_pixbuf_format_get_name(format);
        if (std::string(name) == "qgf") {
            qgf = format;
        }
        g_free(name);
    }
    g_slist_free(formats);
    ASSERT_NE(qgf, nullptr) << "no format named qgf";
    gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(qgf);
    gchar** extensions = gdk_pixbuf_format_get_extensions(qgf);
    EXPECT_TRUE(g_strv_contains(mimeTypes, "image/x-qgf"));
    EXPECT_TRUE(g_strv_contains(extensions, "qgf"));
    g_strfreev(mimeTypes);
    g_strfreev(extensions);
    EXPECT_FALSE(gdk_pixbuf_format_is_writable(qgf));
    EXPECT_FALSE(gdk_pixbuf_format_is_disabled(qgf));
}

class PixbufKinds : public ::testing::TestWithParam<NamedImage> {
  protected:
    TempDir dir;
};

// Named without an extension: gdk-pixbuf finds the module by the magic alone.
TEST_P(PixbufKinds, ShowTheViewersPicture) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    const std::string path = dir.File("picture");
    WriteBytes(path, qgf);
    const ViewerPicture viewer = LoadWithViewer(qgf);
    ASSERT_TRUE(viewer.shown);
    ExpectAsViewer(FromFile(path), viewer, "whole file");
    ExpectAsViewer(Incrementally(qgf, 5, nullptr), viewer, "in pieces of 5 bytes");
}

INSTANTIATE_TEST_SUITE_P(Table, PixbufKinds, ::testing::ValuesIn(EveryKind()),
                         [](const auto& info) { return info.param.name; });

class PixbufHardFiles : public ::testing::TestWithParam<HardFile> {
  protected:
    TempDir dir;
};

TEST_P(PixbufHardFiles, EndAsInTheViewer) {
    const Bytes& bytes = GetParam().bytes;
    const ViewerPicture viewer = LoadWithViewer(bytes);
    ExpectAsViewer(Incrementally(bytes, 1 << 16, "qgf"), viewer, "as qgf, whole");
    ExpectAsViewer(Incrementally(bytes, 3, "qgf"), viewer, "as qgf, in pieces of 3 bytes");
    // What does not begin with the magic is another format's file, or none.
    if (BeginsWithMagic(bytes)) {
        const std::string path = dir.File("hard.qgf");
        WriteBytes(path, bytes);
        ExpectAsViewer(FromFile(path), viewer, "whole file");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PixbufHardFiles, ::testing::ValuesIn(HardFiles()),
                         [](const auto& info) { return info.param.name; });

// A host that hands the module a file that is no QGF file (by its name, or by naming the
// format) gets an error at the first byte that parts from the magic, before it has sent
// the rest of the file.
struct NotQgf {
    const char* name;
    Bytes bytes;
    size_t firstWrongByte;
};

std::vector<NotQgf> NotQgfFiles() {
    Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 40, 30, false));
    Bytes text = {'Q', 'u', 'e', 'e', 'n', ' ', 'o', 'f', ' ', 'h', 'e', 'a', 'r', 't', 's'};
    Bytes nearly = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 40, 30, false));
    nearly[6] = 'X';
    return {{"png", png, 0},
            {"text_beginning_with_Que", text, 3},
            {"last_magic_byte_wrong", nearly, 6}};
}

class PixbufNotQgf : public ::testing::TestWithParam<NotQgf> {};

TEST_P(PixbufNotQgf, IsRefusedAtTheFirstByteThatIsNotTheMagic) {
    const NotQgf& file = GetParam();
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("qgf", &error);
    ASSERT_NE(loader, nullptr);
    size_t refusedAt = file.bytes.size();
    for (size_t at = 0; at < file.bytes.size(); ++at) {
        if (!gdk_pixbuf_loader_write(loader, &file.bytes[at], 1, &error)) {
            refusedAt = at;
            break;
        }
    }
    EXPECT_EQ(refusedAt, file.firstWrongByte);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, GDK_PIXBUF_ERROR);
    EXPECT_EQ(error->code, GDK_PIXBUF_ERROR_UNKNOWN_TYPE);
    EXPECT_NE(std::string(error->message).find("it does not begin with \"QueltGF\""),
              std::string::npos)
        << error->message;
    g_error_free(error);
    g_object_unref(loader);
}

INSTANTIATE_TEST_SUITE_P(Table, PixbufNotQgf, ::testing::ValuesIn(NotQgfFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// Thumbnailers and image widgets ask for a size: the module tells the size as soon as the
// header holds it, so a host that wants only the size reads no further; one that wants a
// smaller size gets the picture decoded straight into it, as the viewer shrinks it (the
// decoder's shrink, which the Qt backend's suite holds to the viewer's); one that wants a
// larger size gets the whole picture, which gdk-pixbuf enlarges itself.
TEST(PixbufSizes, TheSizeIsToldFromTheHeaderAndASmallerPictureIsDecodedAtItsSize) {
    TempDir dir;
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_PALETTE, 8, 200, 100, true));
    const std::string path = dir.File("picture.qgf");
    WriteBytes(path, qgf);
    const std::string head = dir.File("head.qgf");
    WriteBytes(head, Bytes(qgf.begin(), qgf.begin() + 33));  // through the IHDR's CRC

    for (const std::string& file : {path, head}) {
        int width = 0;
        int height = 0;
        GdkPixbufFormat* format = gdk_pixbuf_get_file_info(file.c_str(), &width, &height);
        ASSERT_NE(format, nullptr) << file;
        gchar* name = gdk_pixbuf_format_get_name(format);
        EXPECT_STREQ(name, "qgf");
        g_free(name);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
    }

    GError* error = nullptr;
    GdkPixbuf* scaled = gdk_pixbuf_new_from_file_at_size(path.c_str(), 64, 64, &error);
    ASSERT_NE(scaled, nullptr) << error->message;
    EXPECT_EQ(gdk_pixbuf_get_width(scaled), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(scaled), 32);
    EXPECT_EQ(Rgb(scaled), ShrunkPicture(qgf, 64, 32));
    g_object_unref(scaled);

    GdkPixbuf* larger = gdk_pixbuf_new_from_file_at_size(path.c_str(), 400, 400, &error);
    ASSERT_NE(larger, nullptr) << error->message;
    const Loaded whole = FromFile(path);
    ASSERT_NE(whole.pixbuf, nullptr);
    GdkPixbuf* expected = gdk_pixbuf_scale_simple(whole.pixbuf, 400, 200, GDK_INTERP_BILINEAR);
    EXPECT_EQ(Rgb(larger), Rgb(expected));
    g_object_unref(expected);
    g_object_unref(larger);
}

// The module says it is thread-safe, so gdk-pixbuf lets loads run in it at once.
TEST(PixbufThreads, LoadsAtOnceGiveTheViewersPictures) {
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<Bytes> expected;
    for (const NamedImage& kind : KindsToCorrupt()) {
        const Bytes qgf = EncodeQgf(kind.image);
        paths.push_back(dir.File(kind.name + ".qgf"));
        WriteBytes(paths.back(), qgf);
        expected.push_back(BgrToRgb(LoadWithViewer(qgf).bgr, false));
    }
    constexpr int kThreads = 8;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const size_t at = (t + round) % paths.size();
                const Loaded loaded = FromFile(paths[at]);
                if (loaded.pixbuf == nullptr || Rgb(loaded.pixbuf) != expected[at]) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

}  // namespace

// gdk-pixbuf reads its module list, and GIO the file types, when first asked: the build
// tree's cache and file types are named before that.
int main(int argc, char** argv) {
    setenv("GDK_PIXBUF_MODULE_FILE", AQ_PIXBUF_CACHE, 1);
    setenv("XDG_DATA_DIRS", AQ_TEST_DATA_DIR ":/usr/share", 1);
    setenv("XDG_DATA_HOME", AQ_TEST_DATA_DIR "/no-home", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
