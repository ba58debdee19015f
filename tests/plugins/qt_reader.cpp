// A Qt program as any other reads an image: it asks QImageReader, which finds the format
// among the plugins Qt knows. It lists those formats on one line, reads the file named and
// saves what it read as PNG, so that a script can compare the picture.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: qt_reader IMAGE OUTPUT.png\n", stderr);
        return 2;
    }
    std::printf("formats:");
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        std::printf(" %s", format.constData());
    }
    std::printf("\n");
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QByteArray format = reader.format();  // asked before the read uses up the file
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "qt_reader: %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    std::printf("read: %s %dx%d\n", format.constData(), image.width(), image.height());
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
