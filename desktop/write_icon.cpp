// Writes the program's icon resource "FirstIco" as the desktop's icon theme wants it: a
// scalable SVG and a PNG at each of the theme's sizes, all drawn from the resource's one
// 32 x 32 grid, so that the desktop, the task bar and the software centres show the
// picture the window shows, at every size they ask for.
//
// The SVG draws each run of same-coloured pixels as one square-edged rectangle. A PNG of
// a multiple of 32 repeats each pixel; any other size takes, for each of its pixels, the
// mean of the area it covers (colours weighed by their opacity, so that the transparent
// pixels around the picture add no dark fringe).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/qt/qt_icon.h"
#include "resources/icon_resource.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon at `size` x `size`.
QImage Scaled(const QImage& source, int size) {
    const double step = double(source.width()) / size;
    QImage out(size, size, QImage::Format_ARGB32);
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            const double left = ox * step, right = (ox + 1) * step;
            const double top = oy * step, bottom = (oy + 1) * step;
            double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (int y = int(top); y < source.height() && y < bottom; ++y) {
                const double h = std::min<double>(bottom, y + 1) - std::max<double>(top, y);
                for (int x = int(left); x < source.width() && x < right; ++x) {
                    const double w =
                        (std::min<double>(right, x + 1) - std::max<double>(left, x)) * h;
                    const QRgb p = source.pixel(x, y);
                    const double a = qAlpha(p) * w;
                    weight += w;
                    alpha += a;
                    red += qRed(p) * a;
                    green += qGreen(p) * a;
                    blue += qBlue(p) * a;
                }
            }
            if (alpha <= 0) {
                out.setPixel(ox, oy, qRgba(0, 0, 0, 0));
                continue;
            }
            const auto level = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
            out.setPixel(ox, oy,
                         qRgba(level(red / alpha), level(green / alpha), level(blue / alpha),
                               level(alpha / weight)));
        }
    }
    return out;
}

std::string Hex(const RgbQuad& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string Svg(const IconResource& icon) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(icon.width) +
           "\" height=\"" + std::to_string(icon.height) + "\" viewBox=\"0 0 " +
           std::to_string(icon.width) + " " + std::to_string(icon.height) +
           "\" shape-rendering=\"crispEdges\">\n";
    svg += "  <title>Amber Quill View</title>\n";
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width;) {
            const int index = IconPixel(icon, x, y);
            int end = x + 1;
            while (end < icon.width && IconPixel(icon, end, y) == index) {
                ++end;
            }
            if (index >= 0) {
                svg += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(end - x) + "\" height=\"1\" fill=\"" +
                       Hex(icon.colors[index]) + "\"/>\n";
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(
            "usage: write_icon DIR\n"
            "Writes DIR/hicolor/SIZExSIZE/apps/aqview.png for each size of the icon theme\n"
            "and DIR/hicolor/scalable/apps/aqview.svg, from the icon resource.\n",
            stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    const QImage icon = IconImage(FirstIco);
    for (const int size : kSizes) {
        const QString dir = root + QString("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) || !Scaled(icon, size).save(dir + "/aqview.png", "PNG")) {
            std::fprintf(stderr, "write_icon: cannot write %s/aqview.png\n", qPrintable(dir));
            return 1;
        }
    }
    const QString scalable = root + "/scalable/apps";
    const std::string svg = Svg(FirstIco);
    if (!QDir().mkpath(scalable) ||
        !Write(scalable + "/aqview.svg", QByteArray(svg.data(), qsizetype(svg.size())))) {
        std::fprintf(stderr, "write_icon: cannot write %s/aqview.svg\n", qPrintable(scalable));
        return 1;
    }
    return 0;
}
