// Fuzz target: any bytes through the viewer's loader twice, inflated by zlib and by the
// build's own inflater (ISA-L where it has it), which must end alike: the same result, the
// same boxes word for word, the same picture. Then through the decoder for other programs,
// in the byte order that byte 8 of the input picks, against the viewer's loader on the
// same file: both show a picture or neither does, and the pictures are the same. The
// decoder may end early with the whole picture where extra data follows it; then only its
// picture is compared. Then the same bytes through the stream decode, in reads of the size
// byte 9 picks: at the picture's own size it ends as the decode in memory, pixel for
// pixel; shrunk to the size byte 10 picks, it ends with a picture of that size exactly
// when the whole one is shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/load_graphic.h"
#include "files/qgf_decoder.h"
#include "fuzz/fuzz_input.h"
#include "inflate/inflater.h"
#include "tests/support/memory_stream.h"
#include "tests/support/recording_platform.h"

namespace {

// Bytes 8 to 10, like byte 7, are ones the loader never examines.
constexpr size_t kLayoutOffset = 8;
constexpr size_t kPieceOffset = 9;
constexpr size_t kShrinkOffset = 10;

struct Host {
    PixelLayout layout;
    int calls;
    std::vector<uint8_t> memory;
    size_t stride;
};

// The harness's platform refuses the viewer's bitmaps beyond its limit; the host refuses
// the same pictures, whatever its own layout.
bool Provide(void* context, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* host = static_cast<Host*>(context);
    ++host->calls;
    const uint64_t surfaceBytes = (uint64_t{width} * 3 + 3) / 4 * 4 * height;
    if (surfaceBytes > kFuzzMaxBitmapBytes) {
        return false;
    }
    host->stride = size_t{width} * BytesPerPixel(host->layout);
    host->memory.assign(host->stride * height, 0);
    *pixels = {host->memory.data(), host->stride};
    return true;
}

void* Allocate(void* /*context*/, size_t bytes) {
    if (bytes > kFuzzMaxBlockBytes) {
        Finding("a decoder block beyond the harness's limit");
    }
    return std::malloc(bytes);
}

void Release(void* /*context*/, void* block) {
    std::free(block);
}

std::vector<uint8_t> ReadBack(const char* path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        Finding("cannot read the input file back");
    }
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return bytes;
}

// The viewer's pixel at (x, y) in the host's layout equals the host's.
bool SamePixels(const Host& host, uint32_t width, uint32_t height) {
    const uint64_t stride = SurfaceStride(&Surface);
    const int size = BytesPerPixel(host.layout);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* shown = Surface.pixels + y * stride;
        const uint8_t* decoded = host.memory.data() + y * host.stride;
        for (uint32_t x = 0; x < width; ++x, shown += 3, decoded += size) {
            const bool same = host.layout == PixelLayout::Bgr24
                                  ? std::memcmp(shown, decoded, 3) == 0
                                  : shown[2] == decoded[0] && shown[1] == decoded[1] &&
                                        shown[0] == decoded[2] && (size == 3 || decoded[3] == 255);
            if (!same) {
                return false;
            }
        }
    }
    return true;
}

struct Shrunk {
    Host host;
    uint32_t wanted;  // on both axes; 0: the picture's own size
};

bool ChooseWanted(void* context, uint32_t* width, uint32_t* height) {
    const auto* shrunk = static_cast<Shrunk*>(context);
    if (shrunk->wanted != 0) {
        *width = shrunk->wanted;
        *height = shrunk->wanted;
    }
    return true;
}

bool ProvideShrunk(void* context, uint32_t width, uint32_t height, QgfPixels* pixels) {
    return Provide(&static_cast<Shrunk*>(context)->host, width, height, pixels);
}

// The stream decode of the same bytes, against the decode in memory.
void CheckStream(const uint8_t* data, size_t size, const std::vector<uint8_t>& bytes,
                 const Host& whole, QgfStatus wholeStatus, const QgfResult& wholeResult) {
    MemoryStream stream = {&bytes, 0,
                           size > kPieceOffset ? size_t{data[kPieceOffset]} % 64 + 1 : 7};
    Shrunk shrunk = {{whole.layout, 0, {}, 0},
                     size > kShrinkOffset ? uint32_t{data[kShrinkOffset]} % 17 : 0};
    const QgfAllocator allocator = {Allocate, Release, nullptr};
    const QgfStreamRequest request = {ReadMemoryStream, &stream,      bytes.size(),  0,
                                      whole.layout,     ChooseWanted, ProvideShrunk, &shrunk,
                                      &allocator};
    QgfResult result;
    const QgfStatus status = QgfDecodeStream(request, &result);
    if (status != result.status ||
        strnlen(result.message, sizeof result.message) == sizeof result.message ||
        shrunk.host.calls > 1) {
        Finding(
            "a stream decode without its status, with an unterminated message, or that "
            "asked twice for pixels");
    }
    if (shrunk.wanted == 0 && wholeResult.width <= 16384 && wholeResult.height <= 16384) {
        if (status != wholeStatus || result.bytesRead != wholeResult.bytesRead ||
            std::strcmp(result.message, wholeResult.message) != 0) {
            Finding("the stream decode ends otherwise than the decode in memory");
        }
        if (status == QgfStatus::Ok && shrunk.host.memory != whole.memory) {
            Finding("the stream decode's picture is not the decode in memory's");
        }
        return;
    }
    if (status == QgfStatus::Ok && (result.outputWidth > std::min(shrunk.wanted, result.width) ||
                                    result.outputHeight > std::min(shrunk.wanted, result.height))) {
        Finding("a shrunk picture larger than asked");
    }
    if (wholeStatus == QgfStatus::Ok && !wholeResult.stoppedAfterPicture &&
        status != QgfStatus::Ok) {
        Finding("a picture shown whole that its shrink refuses");
    }
}

// What the viewer's loader left for the user.
struct Shown {
    int result;
    std::vector<std::string> boxes;
    std::vector<uint8_t> pixels;
    bool operator==(const Shown&) const = default;
};

Shown LoadAndShow(const char* path) {
    Recorder.boxes.clear();
    Shown shown = {LoadGraphic(TestWindow(), &Surface, path, 1), {}, {}};
    for (const RecordedBox& box : Recorder.boxes) {
        shown.boxes.push_back(box.caption + "|" + box.text);
    }
    if (shown.result == 1) {
        shown.pixels.assign(Surface.pixels, Surface.pixels + Surface.header.biSizeImage);
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    const char* path = WriteInputFile(data, size);
    const std::vector<uint8_t> bytes = ReadBack(path);
    Shown withZlib;
    {
        const ScopedInflater zlib(Inflater::Zlib);
        withZlib = LoadAndShow(path);
        CheckLoad(withZlib.result, data, size);
    }
    EndInput();
    BeginInput();
    const Shown withOwn = LoadAndShow(path);
    const int shown = withOwn.result;
    CheckLoad(shown, data, size);
    if (!(withOwn == withZlib)) {
        Finding(withOwn.result != withZlib.result ? "the inflaters disagree on the picture"
                : withOwn.boxes != withZlib.boxes ? "the inflaters' boxes differ"
                                                  : "the inflaters' pictures differ");
    }

    Host host = {size > kLayoutOffset ? static_cast<PixelLayout>(data[kLayoutOffset] % 3)
                                      : PixelLayout::Bgr24,
                 0,
                 {},
                 0};
    const QgfAllocator allocator = {Allocate, Release, nullptr};
    const QgfRequest request = {bytes.data(), bytes.size(), host.layout,
                                Provide,      &host,        &allocator};
    QgfResult result;
    const QgfStatus status = QgfDecode(request, &result);
    if (status != result.status ||
        strnlen(result.message, sizeof result.message) == sizeof result.message) {
        Finding("a result without its status or with an unterminated message");
    }
    if (result.bytesRead > bytes.size() || host.calls > 1) {
        Finding("a decode that read past the file or asked twice for pixels");
    }
    if (result.stoppedAfterPicture && status != QgfStatus::Ok) {
        Finding("a decode stopped after the picture without the picture");
    }
    if ((status == QgfStatus::Ok) != (shown == 1) && !result.stoppedAfterPicture) {
        Finding(shown == 1 ? "the viewer shows a picture the decoder refuses"
                           : "the decoder gives a picture the viewer refuses");
    }
    if (status == QgfStatus::Ok && shown == 1 &&
        (static_cast<int32_t>(result.width) != Surface.width ||
         static_cast<int32_t>(result.height) != Surface.height ||
         !SamePixels(host, result.width, result.height))) {
        Finding("the decoder's picture is not the viewer's");
    }
    CheckStream(data, size, bytes, host, status, result);
    EndInput();
    return 0;
}
