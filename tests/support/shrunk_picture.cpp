/*
 * Runs the streaming decoder over bytes in memory, with callbacks that answer with the wanted size
 * and then lend it a buffer the Host owns.
 */
#include "tests/support/shrunk_picture.h"

#include "files/qgf_decoder.h"
#include "tests/support/memory_stream.h"

namespace {

struct Host {
    uint32_t width;
    uint32_t height;
    Bytes rows;
};

bool Choose(void* host, uint32_t* width, uint32_t* height) {
    *width = static_cast<Host*>(host)->width;
    *height = static_cast<Host*>(host)->height;
    return true;
}

bool Provide(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* to = static_cast<Host*>(host);
    // Widened before multiplying, so the product is not cut to 32 bits; 4 x 3 gives 36 bytes in
    // rows of 12.
    to->rows.assign(size_t{width} * height * 3, 0);
    *pixels = {to->rows.data(), size_t{width} * 3};
    return true;
}

}  // namespace

Bytes ShrunkPicture(const Bytes& qgf, uint32_t width, uint32_t height) {
    Host host = {width, height, {}};
    MemoryStream source = {&qgf};
    const QgfStreamRequest request = {
        ReadMemoryStream, &source, qgf.size(), 0,      PixelLayout::Rgb24,
        Choose,           Provide, &host,      nullptr};
    QgfResult result;
    // Provide may have filled rows before a failure, so the status decides, not their size.
    return QgfDecodeStream(request, &result) == QgfStatus::Ok ? host.rows : Bytes();
}
