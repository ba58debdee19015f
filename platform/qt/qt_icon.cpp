/*
 * Converts the icon resource pixel by pixel into an image with alpha, then wraps that as a Qt
 * icon.
 */
#include "platform/qt/qt_icon.h"

#include <QPixmap>

QImage IconImage(const IconResource& icon) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const int index = IconPixel(icon, x, y);
            // A negative index marks a transparent pixel and must not reach the colour table.
            if (index < 0) {
                image.setPixel(x, y, 0);
            } else {
                const RgbQuad& c = icon.colors[index];
                image.setPixel(x, y, qRgba(c.red, c.green, c.blue, 255));
            }
        }
    }
    return image;
}

QIcon IconFromResource(const IconResource& icon) {
    return QIcon(QPixmap::fromImage(IconImage(icon)));
}
