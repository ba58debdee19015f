// Thumbnails made inside one process, as a file manager's thumbnailer makes them, without
// the cost of starting a program: each file is loaded at a size through gdk-pixbuf (which
// picks its module by the file's content and scales the whole picture), the files in
// turns, round after round. Prints each file's median, fastest and slowest load.
//
// usage: pixbuf_thumbnail_bench ROUNDS SIZE FILE...
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Milliseconds for one load at the size; negative when it failed.
double LoadOnce(const char* path, int size) {
    const auto begin = std::chrono::steady_clock::now();
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path, size, size, &error);
    const auto end = std::chrono::steady_clock::now();
    if (pixbuf == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path, error != nullptr ? error->message : "no picture");
        g_clear_error(&error);
        return -1;
    }
    g_object_unref(pixbuf);
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: pixbuf_thumbnail_bench ROUNDS SIZE FILE...\n", stderr);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int size = std::atoi(argv[2]);
    const int files = argc - 3;
    std::vector<std::vector<double>> times(files);
    for (int f = 0; f < files; ++f) {
        if (LoadOnce(argv[3 + f], size) < 0) {  // one load each, unmeasured
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (int f = 0; f < files; ++f) {
            const double ms = LoadOnce(argv[3 + f], size);
            if (ms < 0) {
                return 1;
            }
            times[f].push_back(ms);
        }
    }
    for (int f = 0; f < files; ++f) {
        std::vector<double>& t = times[f];
        std::sort(t.begin(), t.end());
        const double median =
            t.size() % 2 != 0 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
        std::printf("%s\t%.2f\t%.2f\t%.2f\n", argv[3 + f], median, t.front(), t.back());
    }
    return 0;
}
