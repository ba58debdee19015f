// A host program as file managers and image viewers are: it reads one image through
// gdk-pixbuf or Qt, whole or at a size, as they do, and says what it got and the most memory
// it held. The plug-ins' suite runs it on hostile files, one process a file, so that what a
// file costs is the process's own peak.
//
// usage: plugin_host pixbuf|qt FILE [SIZE]   (SIZE: a square the picture must fit in)
// prints "ok WIDTHxHEIGHT" or "error MESSAGE", then "peak KIB".
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The most this process has held since it began this program: the high-water mark of its
// own memory (getrusage would count what the parent held when it forked too).
long PeakKib() {
    FILE* status = std::fopen("/proc/self/status", "r");
    long peak = -1;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return peak;
}

int Report(bool ok, int width, int height, const char* message) {
    if (ok) {
        std::printf("ok %dx%d\n", width, height);
    } else {
        std::printf("error %s\n", message);
    }
    std::printf("peak %ld\n", PeakKib());
    return 0;
}

int ThroughPixbuf(const char* path, int size) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = size > 0 ? gdk_pixbuf_new_from_file_at_size(path, size, size, &error)
                                 : gdk_pixbuf_new_from_file(path, &error);
    if (pixbuf == nullptr) {
        const int result = Report(false, 0, 0, error != nullptr ? error->message : "(none)");
        g_clear_error(&error);
        return result;
    }
    const int result =
        Report(true, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), nullptr);
    g_object_unref(pixbuf);
    return result;
}

int ThroughQt(int argc, char** argv, const char* path, int size) {
    QCoreApplication application(argc, argv);
    // Named, as a program that knows the type from the file's name would: content alone
    // would not lead Qt to the plug-in for some of these files.
    QImageReader reader(QString::fromLocal8Bit(path), "qgf");
    if (size > 0) {
        reader.setScaledSize(QSize(size, size));
    }
    const QImage image = reader.read();
    return image.isNull() ? Report(false, 0, 0, qPrintable(reader.errorString()))
                          : Report(true, image.width(), image.height(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: plugin_host pixbuf|qt FILE [SIZE]\n", stderr);
        return 2;
    }
    const char* mode = argv[1];
    const int size = argc > 3 ? std::atoi(argv[3]) : 0;
    if (std::strcmp(mode, "pixbuf") == 0) {
        return ThroughPixbuf(argv[2], size);
    }
    return ThroughQt(argc, argv, argv[2], size);
}
