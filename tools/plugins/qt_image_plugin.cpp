#include "tools/plugins/qt_image_plugin.h"

#include <QFileDevice>
#include <QImage>
#include <QLoggingCategory>
#include <QSize>
#include <QVariant>

#include "files/qgf_decoder.h"

namespace {

Q_LOGGING_CATEGORY(qgfImages, "aq.imageformats.qgf")

// Where the decoder puts the picture: a QImage of three bytes a pixel, red first, made
// within the reader's allocation limit when the decoder knows the size.
bool ProvideImage(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* image = static_cast<QImage*>(host);
    // The sizes are below 2^31, as PNG allows.
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    if (!QImageIOHandler::allocateImage(size, QImage::Format_RGB888, image)) {
        return false;
    }
    *pixels = {image->bits(), static_cast<size_t>(image->bytesPerLine())};
    return true;
}

// The whole file, up to the decoder's limit; false when there is more.
bool ReadAll(QIODevice* device, QByteArray* bytes) {
    constexpr qint64 kPiece = 1 << 20;
    while (true) {
        const QByteArray piece = device->read(kPiece);
        if (piece.isEmpty()) {
            return true;
        }
        if (static_cast<uint64_t>(bytes->size()) + piece.size() > kQgfMaxFileBytes) {
            return false;
        }
        bytes->append(piece);
    }
}

// The name a message gives the file: the device's file name, where it has one.
QString DeviceName(QIODevice* device) {
    const auto* file = qobject_cast<QFileDevice*>(device);
    return file != nullptr && !file->fileName().isEmpty() ? file->fileName()
                                                          : QStringLiteral("(QGF data)");
}

}  // namespace

bool QgfImageHandler::CanRead(QIODevice* device) {
    if (device == nullptr) {
        return false;
    }
    const QByteArray head = device->peek(7);
    return head == QByteArrayLiteral("QueltGF");
}

bool QgfImageHandler::canRead() const {
    if (!CanRead(device())) {
        return false;
    }
    setFormat("qgf");
    return true;
}

bool QgfImageHandler::read(QImage* image) {
    // A host may name the format for any file: what is not QGF is not read at all.
    if (!CanRead(device())) {
        qCWarning(qgfImages, "%s: %s: it does not begin with \"QueltGF\"",
                  qUtf8Printable(DeviceName(device())), QgfStatusText(QgfStatus::NotQgf));
        return false;
    }
    QByteArray bytes;
    if (!ReadAll(device(), &bytes)) {
        qCWarning(qgfImages, "%s: the file is larger than 4 GiB",
                  qUtf8Printable(DeviceName(device())));
        return false;
    }
    QImage picture;
    const QgfRequest request = {reinterpret_cast<const uint8_t*>(bytes.constData()),
                                static_cast<size_t>(bytes.size()),
                                PixelLayout::Rgb24,
                                ProvideImage,
                                &picture,
                                nullptr};
    QgfResult result;
    if (QgfDecode(request, &result) != QgfStatus::Ok) {
        qCWarning(qgfImages, "%s: %s: %s", qUtf8Printable(DeviceName(device())),
                  QgfStatusText(result.status), result.message);
        return false;
    }
    *image = picture;
    return true;
}

bool QgfImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat;
}

QVariant QgfImageHandler::option(ImageOption option) const {
    if (option == ImageFormat) {
        return QImage::Format_RGB888;
    }
    if (option != Size || device() == nullptr) {
        return {};
    }
    const QByteArray head = device()->peek(static_cast<qint64>(kQgfInfoBytes));
    QgfInfo info;
    if (QgfReadInfo(reinterpret_cast<const uint8_t*>(head.constData()),
                    static_cast<size_t>(head.size()), &info) != QgfStatus::Ok) {
        return {};
    }
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
}

// Content first: a file that the name "qgf" (its suffix, or the format a program names)
// gives to this plugin but that does not begin with the magic is refused at once, with
// one warning, and Qt goes on to find its format by its content (a PNG named photo.qgf
// reads as the PNG it is). Without a device to look at, "qgf" is a format Qt can read.
QImageIOPlugin::Capabilities QgfImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const {
    const bool readable = device != nullptr && device->isReadable();
    if (format == "qgf") {
        if (readable && !QgfImageHandler::CanRead(device)) {
            qCWarning(qgfImages, "%s: %s: it does not begin with \"QueltGF\"",
                      qUtf8Printable(DeviceName(device)), QgfStatusText(QgfStatus::NotQgf));
            return {};
        }
        return CanRead;
    }
    if (!format.isEmpty() || !readable) {
        return {};
    }
    return QgfImageHandler::CanRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* QgfImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new QgfImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("qgf") : format);
    return handler;
}
