// The Qt image-format plugin as programs meet it: Qt finds it in the build tree's plugin
// folder (QT_PLUGIN_PATH) and picks it by the format's name, the file's name or, when the
// name says nothing, its content. Each picture is the viewer's; each file the viewer
// refuses is a failed read that says why, without a picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <string>

#include "tests/support/hard_files.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/shrunk_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_picture.h"

namespace {

// The plugin's warnings, as a host's log would get them.
QStringList warnings;

void RecordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && QByteArray(context.category) == "aq.imageformats.qgf") {
        warnings << text;
    }
}

QByteArray AsByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The image's rows without padding, red first; empty unless three bytes a pixel.
Bytes Rgb(const QImage& image) {
    if (image.format() != QImage::Format_RGB888) {
        return {};
    }
    Bytes rgb;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        rgb.insert(rgb.end(), row, row + image.width() * 3);
    }
    return rgb;
}

struct ReadImage {
    QImage image;
    QImageReader::ImageReaderError error;
};

// Reads the bytes through QImageReader: by the format's name, or found from the content.
ReadImage Read(const Bytes& bytes, const char* format) {
    QByteArray data = AsByteArray(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    ReadImage read;
    read.image = reader.read();
    read.error = reader.error();
    return read;
}

void ExpectAsViewer(const ReadImage& read, const ViewerPicture& viewer, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_EQ(!read.image.isNull(), viewer.shown) << "the viewer: " << viewer.boxes;
    if (viewer.shown) {
        EXPECT_EQ(read.image.width(), static_cast<int>(viewer.width));
        EXPECT_EQ(read.image.height(), static_cast<int>(viewer.height));
        EXPECT_EQ(Rgb(read.image), BgrToRgb(viewer.bgr, false));
    } else {
        EXPECT_NE(read.error, QImageReader::UnknownError);
    }
}

TEST(QtFormat, QgfIsAmongTheFormatsAndTypesQtReads) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("qgf"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-qgf"));
}

class QtKinds : public ::testing::TestWithParam<NamedImage> {
  protected:
    TempDir dir;
};

TEST_P(QtKinds, ShowTheViewersPicture) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    const ViewerPicture viewer = LoadWithViewer(qgf);
    ASSERT_TRUE(viewer.shown);
    ExpectAsViewer(Read(qgf, ""), viewer, "found by its content");

    const std::string path = dir.File("picture.qgf");
    WriteBytes(path, qgf);
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format(), "qgf");
    EXPECT_EQ(reader.size(),
              QSize(static_cast<int>(viewer.width), static_cast<int>(viewer.height)));
    const QImage image = reader.read();
    ExpectAsViewer({image, reader.error()}, viewer, "found by its name");
    ExpectAsViewer({QImage(QString::fromStdString(path)), QImageReader::UnknownError}, viewer,
                   "as QImage(path)");
}

INSTANTIATE_TEST_SUITE_P(Table, QtKinds, ::testing::ValuesIn(EveryKind()),
                         [](const auto& info) { return info.param.name; });

class QtHardFiles : public ::testing::TestWithParam<HardFile> {};

bool BeginsWithMagic(const Bytes& bytes) {
    static const char kMagic[] = "QueltGF";
    return bytes.size() >= 7 && std::equal(kMagic, kMagic + 7, bytes.begin());
}

TEST_P(QtHardFiles, EndAsInTheViewer) {
    const Bytes& bytes = GetParam().bytes;
    const ViewerPicture viewer = LoadWithViewer(bytes);
    warnings.clear();
    const ReadImage read = Read(bytes, "qgf");
    if (!BeginsWithMagic(bytes)) {
        // Content first: the plugin refuses it at once and says so, and Qt reads it as
        // what its content is, if anything (a PNG file as the PNG it is).
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("it does not begin with \"QueltGF\"")))
            << warnings[0].toStdString();
        const ReadImage byContent = Read(bytes, nullptr);
        EXPECT_EQ(read.image, byContent.image);
        if (read.image.isNull()) {
            EXPECT_EQ(read.error, QImageReader::UnsupportedFormatError);
        }
        return;
    }
    ExpectAsViewer(read, viewer, "as qgf");
    // A failed read says why, once, in the plugin's logging category.
    if (viewer.shown) {
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
    } else {
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("(QGF data): ")))
            << warnings[0].toStdString();
        EXPECT_EQ(read.error, QImageReader::InvalidDataError);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QtHardFiles, ::testing::ValuesIn(HardFiles()),
                         [](const auto& info) { return info.param.name; });

// A file named *.qgf is read by what it holds: a PNG as the PNG it is, QGF as QGF, text as
// nothing, each the plugin has refused at once with a warning.
TEST(QtContentFirst, AFileNamedQgfIsReadAsWhatItHolds) {
    TempDir dir;
    const PngImage image = PatternImage(PNG_COLOR_TYPE_RGB, 8, 12, 7, false);
    const Bytes png = EncodePng(image);
    const std::string fake = dir.File("fake.QGF");
    WriteBytes(fake, png);
    const std::string text = dir.File("bogus.qgf");
    WriteBytes(text, Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'});
    const std::string real = dir.File("real.qgf");
    WriteBytes(real, EncodeQgf(image));

    warnings.clear();
    QImageReader fakeReader(QString::fromStdString(fake));
    EXPECT_EQ(fakeReader.format(), QByteArray("png"));
    const QImage fromFake = fakeReader.read();
    ASSERT_FALSE(fromFake.isNull()) << fakeReader.errorString().toStdString();
    EXPECT_EQ(fromFake.size(), QSize(12, 7));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QString::fromStdString(fake) + ": "))
        << warnings[0].toStdString();

    warnings.clear();
    QImageReader textReader(QString::fromStdString(text));
    EXPECT_TRUE(textReader.read().isNull());
    EXPECT_EQ(textReader.error(), QImageReader::UnsupportedFormatError);
    EXPECT_EQ(warnings.size(), 1);

    warnings.clear();
    QImageReader realReader(QString::fromStdString(real));
    EXPECT_EQ(realReader.format(), QByteArray("qgf"));
    const QImage fromReal = realReader.read();
    EXPECT_EQ(fromReal.size(), QSize(12, 7));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
}

// Hosts that make thumbnails ask for a scaled picture: a smaller one is decoded straight
// into its size, as the viewer shrinks it (the decoder's shrink, which the Qt backend's
// suite holds to the viewer's); on an axis asked larger, the whole picture is enlarged.
TEST(QtSizes, AScaledReadIsDecodedAtItsSize) {
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, 200, 100, true));
    auto scaledRead = [&qgf](QSize size) {
        QByteArray data = AsByteArray(qgf);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "qgf");
        reader.setScaledSize(size);
        return reader.read();
    };
    const QImage scaled = scaledRead(QSize(64, 32));
    ASSERT_FALSE(scaled.isNull());
    EXPECT_EQ(scaled.size(), QSize(64, 32));
    EXPECT_EQ(Rgb(scaled), ShrunkPicture(qgf, 64, 32));

    const QImage wider = scaledRead(QSize(300, 50));
    ASSERT_FALSE(wider.isNull());
    EXPECT_EQ(wider.size(), QSize(300, 50));
    QImage narrowed(200, 50, QImage::Format_RGB888);
    const Bytes rows = ShrunkPicture(qgf, 200, 50);
    for (int y = 0; y < 50; ++y) {
        std::memcpy(narrowed.scanLine(y), rows.data() + y * 600, 600);
    }
    EXPECT_EQ(wider, narrowed.scaled(300, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// Qt reads QT_PLUGIN_PATH when the application object is made.
int main(int argc, char** argv) {
    setenv("QT_PLUGIN_PATH", AQ_QT_PLUGINS, 1);
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(RecordMessage);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
