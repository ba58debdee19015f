// The Qt image-format plugin for QGF: with it every Qt program that reads images through
// QImageReader (image viewers, thumbnailers, any QImage("photo.qgf")) reads QGF files,
// and shows the picture the viewer shows. Qt picks it for what begins with the "QueltGF"
// magic; a file that only its name (or a format a program names) calls qgf is refused at
// once, with a warning, and read as what its content is.
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>

class QgfImageHandler : public QImageIOHandler {
  public:
    // Whether the device's next bytes are a QGF file; reads nothing away.
    static bool CanRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
};

class QgfImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "qt_image_plugin.json")

  public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
