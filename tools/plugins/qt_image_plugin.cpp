#include "tools/plugins/qt_image_plugin.h"

#include <QFileDevice>
#include <QImage>
#include <QLoggingCategory>
#include <QSize>
#include <QVariant>

#include "files/qgf_decoder.h"
#include "tools/plugins/file_size.h"

namespace {

Q_LOGGING_CATEGORY(qgfImages, "aq.imageformats.qgf")

// What a read asks of the decoder: the size the reader asked for (its scaled size, or
// none), and the picture, made within the reader's allocation limit when the decoder knows
// its size.
struct Read {
    QSize scaledSize;
    QImage picture;
};

bool ChooseScaledSize(void* host, uint32_t* width, uint32_t* height) {
    const QSize& scaled = static_cast<Read*>(host)->scaledSize;
    if (scaled.isValid()) {
        *width = static_cast<uint32_t>(scaled.width());
        *height = static_cast<uint32_t>(scaled.height());
    }
    return true;
}

bool ProvideImage(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    QImage* image = &static_cast<Read*>(host)->picture;
    // The sizes are below 2^31, as PNG allows.
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    if (!QImageIOHandler::allocateImage(size, QImage::Format_RGB888, image)) {
        return false;
    }
    *pixels = {image->bits(), static_cast<size_t>(image->bytesPerLine())};
    return true;
}

int64_t ReadDevice(void* source, uint8_t* buffer, size_t size) {
    return static_cast<QIODevice*>(source)->read(reinterpret_cast<char*>(buffer),
                                                 static_cast<qint64>(size));
}

// The name a message gives the file: the device's file name, where it has one.
QString DeviceName(QIODevice* device) {
    // The cast gives null for a null device and for one that is no file, such as a QBuffer; both
    // get the placeholder.
    const auto* file = qobject_cast<QFileDevice*>(device);
    return file != nullptr && !file->fileName().isEmpty() ? file->fileName()
                                                          : QStringLiteral("(QGF data)");
}

// How much of the device is left to read, where that can be known before reading it; false
// for a file that is not a regular one (a pipe, a device), whose reads may never end and
// which the viewer does not read either.
bool SizeOf(QIODevice* device, uint64_t* size) {
    *size = kQgfSizeUnknown;
    const auto* file = qobject_cast<QFileDevice*>(device);
    if (file != nullptr && file->handle() >= 0) {
        uint64_t whole = 0;
        if (KindOfFile(file->handle(), &whole) != FileKind::Regular) {
            return false;
        }
        const auto at = static_cast<uint64_t>(device->pos());
        *size = at <= whole ? whole - at : 0;
    } else if (!device->isSequential()) {
        *size = static_cast<uint64_t>(device->size() - device->pos());
    }
    return true;
}

}  // namespace

bool QgfImageHandler::CanRead(QIODevice* device) {
    if (device == nullptr) {
        return false;
    }
    // A device with fewer than 7 bytes left gives a shorter array, which compares unequal.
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

// The magic and the size first, then the picture read from the device as the decoder goes,
// straight into the size the reader asked for: a thumbnail of a picture of any size costs
// the thumbnail and a few rows. A size asked larger than the picture on an axis is the
// picture's, enlarged here as the reader would enlarge it.
bool QgfImageHandler::read(QImage* image) {
    // A host may name the format for any file: what is not QGF is not read at all.
    if (!CanRead(device())) {
        qCWarning(qgfImages, "%s: %s: it does not begin with \"QueltGF\"",
                  qUtf8Printable(DeviceName(device())), QgfStatusText(QgfStatus::NotQgf));
        return false;
    }
    uint64_t size = 0;
    if (!SizeOf(device(), &size)) {
        qCWarning(qgfImages, "%s: %s: it is not a regular file",
                  qUtf8Printable(DeviceName(device())), QgfStatusText(QgfStatus::BadData));
        return false;
    }
    Read read = {scaledSize_, QImage()};
    const QgfStreamRequest request = {
        ReadDevice,       device(),     size,  0,      PixelLayout::Rgb24,
        ChooseScaledSize, ProvideImage, &read, nullptr};
    QgfResult result;
    if (QgfDecodeStream(request, &result) != QgfStatus::Ok) {
        qCWarning(qgfImages, "%s: %s: %s", qUtf8Printable(DeviceName(device())),
                  QgfStatusText(result.status), result.message);
        return false;
    }
    if (scaledSize_.isValid() && read.picture.size() != scaledSize_) {
        read.picture =
            read.picture.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *image = read.picture;
    return true;
}

bool QgfImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat || option == ScaledSize;
}

void QgfImageHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) {
        const QSize size = value.toSize();
        scaledSize_ = size.isValid() && !size.isEmpty() ? size : QSize();
    }
}

QVariant QgfImageHandler::option(ImageOption option) const {
    if (option == ImageFormat) {
        return QImage::Format_RGB888;
    }
    if (option == ScaledSize) {
        return scaledSize_;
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
    // The new handler passes to the caller, which deletes it; the device is only borrowed and has
    // to outlive the handler's use.
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("qgf") : format);
    return handler;
}
