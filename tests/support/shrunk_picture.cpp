#include "tests/support/shrunk_picture.h"

#include <algorithm>
#include <cstring>

#include "files/qgf_decoder.h"

namespace {

struct Host {
    uint32_t width;
    uint32_t height;
    Bytes rows;
};

struct Source {
    const Bytes* bytes;
    size_t at;
};

int64_t ReadBytes(void* from, uint8_t* buffer, size_t size) {
    auto* source = static_cast<Source*>(from);
    const size_t count = std::min(size, source->bytes->size() - source->at);
    if (count > 0) {  // an empty file has no data to copy from
        std::memcpy(buffer, source->bytes->data() + source->at, count);
    }
    source->at += count;
    return static_cast<int64_t>(count);
}

bool Choose(void* host, uint32_t* width, uint32_t* height) {
    *width = static_cast<Host*>(host)->width;
    *height = static_cast<Host*>(host)->height;
    return true;
}

bool Provide(void* host, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* to = static_cast<Host*>(host);
    to->rows.assign(size_t{width} * height * 3, 0);
    *pixels = {to->rows.data(), size_t{width} * 3};
    return true;
}

}  // namespace

Bytes ShrunkPicture(const Bytes& qgf, uint32_t width, uint32_t height) {
    Host host = {width, height, {}};
    Source source = {&qgf, 0};
    const QgfStreamRequest request = {ReadBytes, &source, qgf.size(), 0,      PixelLayout::Rgb24,
                                      Choose,    Provide, &host,      nullptr};
    QgfResult result;
    return QgfDecodeStream(request, &result) == QgfStatus::Ok ? host.rows : Bytes();
}
