// The Qt image-format plugin for QGF: with it every Qt program that reads images through
// QImageReader (image viewers, thumbnailers, any QImage("photo.qgf")) reads QGF files,
// and shows the picture the viewer shows. Qt picks it for what begins with the "QueltGF"
// magic; a file that only its name (or a format a program names) calls qgf is refused at
// once, with a warning, and read as what its content is.
// A reader that asks for a scaled size (a thumbnailer, an image list) gets the picture
// decoded straight into it.
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QSize>

class QgfImageHandler : public QImageIOHandler {
  public:
    // Whether the device's next bytes are a QGF file; reads nothing away.
    static bool CanRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    bool supportsOption(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    QVariant option(ImageOption option) const override;

  private:
    QSize scaledSize_;  // the size the reader asked for, or none: the picture's own
};

class QgfImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "qt_image_plugin.json")

  public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
