// The decoder for other programs against the viewer's own loader: the same picture for
// every kind of file and every byte order a host may ask for, the same verdict and message
// for broken and flawed files, the viewer's limits, a bound on the work that extra data
// after the picture can cause, no block kept on any path, and no state shared between
// decodes on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/qgf_decoder.h"
#include "tests/support/hard_files.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_kinds.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_picture.h"

namespace {

constexpr PixelLayout kLayouts[] = {PixelLayout::Bgr24, PixelLayout::Rgb24, PixelLayout::Rgba32};

// The host's side: rows with a few bytes of their own after each, which the decoder must
// leave alone, and a count of how often and for what size memory was asked.
struct Host {
    PixelLayout layout = PixelLayout::Bgr24;
    size_t slack = 5;
    bool refuse = false;
    // The size a stream decode's host asks for; 0 keeps the picture's on that axis.
    uint32_t wantWidth = 0;
    uint32_t wantHeight = 0;
    bool refuseSize = false;
    int choices = 0;
    uint32_t claimedWidth = 0;  // what the decoder said the picture's size was
    uint32_t claimedHeight = 0;
    int calls = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;
    Bytes memory;
};

constexpr uint8_t kUntouched = 0xA5;

bool Provide(void* context, uint32_t width, uint32_t height, QgfPixels* pixels) {
    auto* host = static_cast<Host*>(context);
    ++host->calls;
    host->width = width;
    host->height = height;
    if (host->refuse) {
        return false;
    }
    host->stride = size_t{width} * BytesPerPixel(host->layout) + host->slack;
    host->memory.assign(host->stride * height, kUntouched);
    *pixels = {host->memory.data(), host->stride};
    return true;
}

bool Choose(void* context, uint32_t* width, uint32_t* height) {
    auto* host = static_cast<Host*>(context);
    ++host->choices;
    host->claimedWidth = *width;
    host->claimedHeight = *height;
    if (host->wantWidth != 0) {
        *width = host->wantWidth;
    }
    if (host->wantHeight != 0) {
        *height = host->wantHeight;
    }
    return !host->refuseSize;
}

// The picture's rows without the host's slack.
Bytes Rows(const Host& host) {
    Bytes rows;
    const size_t rowBytes = size_t{host.width} * BytesPerPixel(host.layout);
    for (uint32_t y = 0; y < host.height; ++y) {
        const uint8_t* row = host.memory.data() + y * host.stride;
        rows.insert(rows.end(), row, row + rowBytes);
    }
    return rows;
}

bool SlackUntouched(const Host& host) {
    const size_t rowBytes = size_t{host.width} * BytesPerPixel(host.layout);
    for (uint32_t y = 0; y < host.height; ++y) {
        for (size_t x = rowBytes; x < host.stride; ++x) {
            if (host.memory[y * host.stride + x] != kUntouched) {
                return false;
            }
        }
    }
    return true;
}

// Counts the decoder's blocks, can refuse one of them, and knows which are still held.
struct CountingHeap {
    size_t failAt = SIZE_MAX;
    size_t requests = 0;
    size_t largest = 0;
    size_t held = 0;  // bytes, now and at most
    size_t mostHeld = 0;
    std::map<void*, size_t> live;
};

void* CountingAllocate(void* context, size_t bytes) {
    auto* heap = static_cast<CountingHeap*>(context);
    const size_t index = heap->requests++;
    heap->largest = std::max(heap->largest, bytes);
    if (index == heap->failAt) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    heap->live[block] = bytes;
    heap->held += bytes;
    heap->mostHeld = std::max(heap->mostHeld, heap->held);
    return block;
}

void CountingRelease(void* context, void* block) {
    auto* heap = static_cast<CountingHeap*>(context);
    if (block != nullptr) {
        const auto found = heap->live.find(block);
        EXPECT_NE(found, heap->live.end()) << "a block released that was not handed out";
        if (found != heap->live.end()) {
            heap->held -= found->second;
            heap->live.erase(found);
        }
    }
    std::free(block);
}

struct Decoded {
    QgfResult result;
    Host host;
};

Decoded Decode(const Bytes& qgf, PixelLayout layout = PixelLayout::Bgr24,
               CountingHeap* heap = nullptr) {
    Decoded decoded;
    decoded.host.layout = layout;
    const QgfAllocator allocator = {CountingAllocate, CountingRelease, heap};
    const QgfRequest request = {qgf.data(), qgf.size(),    layout,
                                Provide,    &decoded.host, heap != nullptr ? &allocator : nullptr};
    QgfDecode(request, &decoded.result);
    return decoded;
}

// A host that hands the decoder a file in memory as a stream would: in reads of at most
// `piece` bytes, the last `failAfter` bytes on failing.
struct StreamSource {
    const Bytes* bytes = nullptr;
    size_t piece = 1 << 16;
    size_t at = 0;
    size_t failAfter = SIZE_MAX;
    size_t reads = 0;
};

int64_t ReadPiece(void* context, uint8_t* buffer, size_t size) {
    auto* source = static_cast<StreamSource*>(context);
    ++source->reads;
    if (source->at >= source->failAfter) {
        return -1;
    }
    const size_t left = std::min(source->bytes->size(), source->failAfter) - source->at;
    const size_t count = std::min({size, source->piece, left});
    if (count > 0) {  // an empty file has no data to copy from
        std::memcpy(buffer, source->bytes->data() + source->at, count);
    }
    source->at += count;
    return static_cast<int64_t>(count);
}

struct StreamOptions {
    PixelLayout layout = PixelLayout::Bgr24;
    size_t piece = 1 << 16;
    uint32_t width = 0;  // 0: the picture's own
    uint32_t height = 0;
    bool sizeKnown = false;
    uint64_t maxFileBytes = 0;
    CountingHeap* heap = nullptr;
};

struct StreamDecoded : Decoded {
    StreamSource source;
};

StreamDecoded DecodeStream(const Bytes& qgf, const StreamOptions& options = {}) {
    StreamDecoded decoded;
    decoded.host.layout = options.layout;
    decoded.host.wantWidth = options.width;
    decoded.host.wantHeight = options.height;
    decoded.source.bytes = &qgf;
    decoded.source.piece = options.piece;
    const QgfAllocator allocator = {CountingAllocate, CountingRelease, options.heap};
    const QgfStreamRequest request = {ReadPiece,
                                      &decoded.source,
                                      options.sizeKnown ? qgf.size() : kQgfSizeUnknown,
                                      options.maxFileBytes,
                                      options.layout,
                                      Choose,
                                      Provide,
                                      &decoded.host,
                                      options.heap != nullptr ? &allocator : nullptr};
    QgfDecodeStream(request, &decoded.result);
    return decoded;
}

Bytes InLayout(const Bytes& bgr, PixelLayout layout) {
    return layout == PixelLayout::Bgr24 ? bgr : BgrToRgb(bgr, layout == PixelLayout::Rgba32);
}

// The decoder's part of each line of a decoder box: what libpng said, without the path.
std::vector<std::string> DecoderLines(const std::string& boxes) {
    std::vector<std::string> lines;
    const std::string marker = ": libpng warning: ";
    for (size_t at = boxes.find(marker); at != std::string::npos; at = boxes.find(marker, at)) {
        at += marker.size();
        lines.push_back(boxes.substr(at, boxes.find('\n', at) - at));
    }
    return lines;
}

// A stream decode at the picture's own size ends as the decode in memory: the same status,
// message, pixels and bytes read.
void ExpectStreamAsInMemory(const Bytes& qgf, const Decoded& inMemory, size_t piece) {
    SCOPED_TRACE("read in pieces of " + std::to_string(piece));
    StreamOptions options;
    options.piece = piece;
    options.layout = inMemory.host.layout;
    const StreamDecoded stream = DecodeStream(qgf, options);
    EXPECT_EQ(stream.result.status, inMemory.result.status);
    EXPECT_STREQ(stream.result.message, inMemory.result.message);
    EXPECT_EQ(stream.result.bytesRead, inMemory.result.bytesRead);
    EXPECT_EQ(stream.result.stoppedAfterPicture, inMemory.result.stoppedAfterPicture);
    EXPECT_EQ(stream.host.calls, inMemory.host.calls);
    if (stream.result.status == QgfStatus::Ok) {
        EXPECT_EQ(Rows(stream.host), Rows(inMemory.host));
        EXPECT_TRUE(SlackUntouched(stream.host));
    }
}

// What every decode must agree on with the viewer: shown or not, the same pixels, and the
// message the viewer's box ends with (an error) or begins with (the first warning).
void ExpectSameAsViewer(const Bytes& qgf, const std::string& what) {
    SCOPED_TRACE(what);
    const ViewerPicture viewer = LoadWithViewer(qgf);
    const Decoded decoded = Decode(qgf);
    // The work a file cost is what it has: a file shorter than the restored header is not
    // read beyond its end.
    EXPECT_LE(decoded.result.bytesRead, qgf.size());
    ExpectStreamAsInMemory(qgf, decoded, 7);
    const QgfResult& result = decoded.result;
    ASSERT_EQ(result.status == QgfStatus::Ok, viewer.shown)
        << result.message << " / the viewer: " << viewer.boxes;
    const std::vector<std::string> lines = DecoderLines(viewer.boxes);
    if (viewer.shown) {
        EXPECT_FALSE(result.stoppedAfterPicture);
        EXPECT_EQ(result.width, viewer.width);
        EXPECT_EQ(result.height, viewer.height);
        EXPECT_EQ(Rows(decoded.host), viewer.bgr);
        EXPECT_TRUE(SlackUntouched(decoded.host));
        EXPECT_EQ(result.message, lines.empty() ? "" : lines.front());
    } else {
        EXPECT_NE(result.message[0], '\0');
        if (result.status == QgfStatus::BadData) {
            ASSERT_FALSE(lines.empty()) << viewer.boxes;
            EXPECT_EQ(result.message, lines.back());
        }
    }
}

class DecoderKinds : public ::testing::TestWithParam<NamedImage> {};

TEST_P(DecoderKinds, GiveTheViewersPictureInEveryLayout) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    const ViewerPicture viewer = LoadWithViewer(qgf);
    ASSERT_TRUE(viewer.shown) << viewer.boxes;
    for (PixelLayout layout : kLayouts) {
        SCOPED_TRACE(BytesPerPixel(layout) == 4     ? "RGBA"
                     : layout == PixelLayout::Rgb24 ? "RGB"
                                                    : "BGR");
        const Decoded decoded = Decode(qgf, layout);
        ASSERT_EQ(decoded.result.status, QgfStatus::Ok) << decoded.result.message;
        EXPECT_STREQ(decoded.result.message, "");
        EXPECT_EQ(decoded.host.calls, 1);
        EXPECT_EQ(decoded.host.width, viewer.width);
        EXPECT_EQ(decoded.host.height, viewer.height);
        EXPECT_EQ(Rows(decoded.host), InLayout(viewer.bgr, layout));
        EXPECT_TRUE(SlackUntouched(decoded.host));
        EXPECT_FALSE(decoded.result.stoppedAfterPicture);
        EXPECT_EQ(decoded.result.bytesRead, qgf.size());
        for (size_t piece : {size_t{1}, size_t{4096}, qgf.size()}) {
            ExpectStreamAsInMemory(qgf, decoded, piece);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderKinds, ::testing::ValuesIn(EveryKind()),
                         [](const auto& info) { return info.param.name; });

class DecoderHardFiles : public ::testing::TestWithParam<HardFile> {};

TEST_P(DecoderHardFiles, AgreeWithTheViewer) {
    ExpectSameAsViewer(GetParam().bytes, GetParam().name);
    const std::string& name = GetParam().name;
    const QgfStatus status = Decode(GetParam().bytes).result.status;
    if (name == "empty" || name == "shorter_than_the_magic" || name == "magic_in_another_case" ||
        name == "png_file") {
        EXPECT_EQ(status, QgfStatus::NotQgf);
    } else if (name == "beyond_2GiB") {
        EXPECT_EQ(status, QgfStatus::TooLarge);
    } else if (status != QgfStatus::Ok) {
        EXPECT_EQ(status, QgfStatus::BadData);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderHardFiles, ::testing::ValuesIn(HardFiles()),
                         [](const auto& info) { return info.param.name; });

// The corruption sweep of the viewer's loader, through the decoder: every cut, and every
// flipped byte of the head chunks with and without a matching CRC.
class DecoderSweep : public ::testing::TestWithParam<NamedImage> {};

TEST_P(DecoderSweep, EveryCutAndFlippedByteEndsAsInTheViewer) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    for (size_t length = 0; length <= qgf.size(); ++length) {
        ExpectSameAsViewer(Bytes(qgf.begin(), qgf.begin() + length),
                           "cut at " + std::to_string(length));
    }
    const size_t idat = FindChunk(qgf, "IDAT");
    const size_t idatEnd = idat + 12 + ((qgf[idat + 2] << 8) | qgf[idat + 3]);
    for (size_t at = 0; at < idatEnd; ++at) {
        for (bool repaired : {false, true}) {
            Bytes corrupt = qgf;
            corrupt[at] ^= 0xFF;
            if (repaired) {
                RepairChunkCrcs(corrupt);
            }
            ExpectSameAsViewer(corrupt,
                               "byte " + std::to_string(at) + (repaired ? " with its CRC" : ""));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderSweep, ::testing::ValuesIn(KindsToCorrupt()),
                         [](const auto& info) { return info.param.name; });

// Extra compressed data after the picture costs the viewer about a millisecond for each
// kilobyte of the file. The decoder stops once it has checked a bounded part of it, with
// the whole picture, which extra data cannot change.
struct BoundCase {
    const char* name;
    PngImage image;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

class DecoderWorkBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DecoderWorkBound, StopsAfterThePictureWithinTheBound) {
    const PngImage& image = GetParam().image;
    const Bytes clean = EncodeQgf(image);
    const Bytes flawed = WithExtraImageData(image, uint64_t{256} << 20);
    ASSERT_GT(flawed.size(), clean.size() + 8 * kQgfCheckedDataAfterPicture);
    const Decoded decoded = Decode(flawed);
    ASSERT_EQ(decoded.result.status, QgfStatus::Ok) << decoded.result.message;
    EXPECT_TRUE(decoded.result.stoppedAfterPicture);
    EXPECT_NE(decoded.result.message[0], '\0');
    // The same file without the zeros, one read ahead of the decoder's (8 KiB) and the bound.
    const size_t picturePart = WithExtraImageData(image, 0).size();
    EXPECT_LE(decoded.result.bytesRead, picturePart + 8192 + kQgfCheckedDataAfterPicture);
    const ViewerPicture viewer = LoadWithViewer(clean);
    ASSERT_TRUE(viewer.shown);
    EXPECT_EQ(Rows(decoded.host), viewer.bgr);
    ExpectStreamAsInMemory(flawed, decoded, 1 << 16);
}

INSTANTIATE_TEST_SUITE_P(
    Images, DecoderWorkBound,
    ::testing::Values(
        BoundCase{"rgb_1x1", PatternImage(PNG_COLOR_TYPE_RGB, 8, 1, 1)},
        BoundCase{"interlaced_1x1", PatternImage(PNG_COLOR_TYPE_RGB, 8, 1, 1, true)},
        BoundCase{"interlaced_2x1", PatternImage(PNG_COLOR_TYPE_GRAY, 2, 2, 1, true)},
        BoundCase{"interlaced_1x2", PatternImage(PNG_COLOR_TYPE_GRAY, 8, 1, 2, true)},
        BoundCase{"interlaced_palette_5x3", PatternImage(PNG_COLOR_TYPE_PALETTE, 2, 5, 3, true)},
        BoundCase{"interlaced_rgba16_9x9", PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 16, 9, 9, true)},
        BoundCase{"rgb_300x200", PatternImage(PNG_COLOR_TYPE_RGB, 8, 300, 200)}),
    [](const auto& info) { return std::string(info.param.name); });

// The bound counts only what follows the whole picture: large pictures of incompressible
// data in many chunks, and a valid file's last bytes, are read to the end and checked.
TEST(DecoderWorkBound, ReadsValidFilesOfMuchDataToTheirEnd) {
    for (bool interlaced : {false, true}) {
        const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 512, 512, interlaced));
        ASSERT_GT(qgf.size(), 512u * 512 * 3 / 2);
        const Decoded decoded = Decode(qgf);
        ASSERT_EQ(decoded.result.status, QgfStatus::Ok) << decoded.result.message;
        EXPECT_FALSE(decoded.result.stoppedAfterPicture);
        EXPECT_EQ(decoded.result.bytesRead, qgf.size());
        EXPECT_EQ(Rows(decoded.host), LoadWithViewer(qgf).bgr);
    }
}

// The viewer's largest bitmap is the largest picture: the host is asked for exactly that,
// and never for more.
TEST(DecoderLimits, The2GiBEdgeIsAskedForAndOneRowMoreIsNot) {
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2));
    SetImageSize(qgf, 349525, 2048);  // rows of 2^20 bytes, blue-green-red and padded
    Decoded edge;
    edge.host.refuse = true;
    const QgfRequest request = {qgf.data(), qgf.size(), PixelLayout::Bgr24,
                                Provide,    &edge.host, nullptr};
    EXPECT_EQ(QgfDecode(request, &edge.result), QgfStatus::NoMemory);
    EXPECT_EQ(edge.host.calls, 1);
    EXPECT_EQ(edge.host.width, 349525u);
    EXPECT_EQ(edge.host.height, 2048u);

    SetImageSize(qgf, 349525, 2049);
    const Decoded beyond = Decode(qgf);
    EXPECT_EQ(beyond.result.status, QgfStatus::TooLarge);
    EXPECT_EQ(beyond.host.calls, 0);
    EXPECT_EQ(beyond.result.width, 349525u);
    EXPECT_STRNE(beyond.result.message, "");
}

TEST(DecoderLimits, AFileBeyondTheLoadersLimitIsRefusedBeforeItIsRead) {
    // Only the magic is there to read: a size beyond the limit must not be read at all.
    const uint8_t magic[7] = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};
    Host host;
    QgfResult result;
    const QgfRequest request = {magic,  kQgfMaxFileBytes + 1, PixelLayout::Bgr24, Provide, &host,
                                nullptr};
    EXPECT_EQ(QgfDecode(request, &result), QgfStatus::TooLarge);
    EXPECT_EQ(result.bytesRead, 0u);
    EXPECT_EQ(host.calls, 0);
}

// Chunks that claim hundreds of megabytes (the fuzzer's findings against the loader) are
// skipped as the loader skips them, without a block of their size.
TEST(DecoderLimits, ChunksClaimingGigabytesTakeNoLargeBlock) {
    const std::filesystem::path dir =
        std::filesystem::path(AQ_TEST_SOURCE_DIR) / ".." / "fuzz" / "regressions" / "load";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes qgf = ReadBytes(entry.path().string());
        CountingHeap heap;
        const Decoded decoded = Decode(qgf, PixelLayout::Bgr24, &heap);
        EXPECT_LT(heap.largest, size_t{1} << 20);
        EXPECT_TRUE(heap.live.empty());
        EXPECT_EQ(decoded.result.status == QgfStatus::Ok, LoadWithViewer(qgf).shown);
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(DecoderHost, ARefusalOrRowsTooShortEndTheDecodeWithNoMemory) {
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 7, 5));
    Decoded refused;
    refused.host.refuse = true;
    const QgfRequest request = {qgf.data(), qgf.size(),    PixelLayout::Bgr24,
                                Provide,    &refused.host, nullptr};
    EXPECT_EQ(QgfDecode(request, &refused.result), QgfStatus::NoMemory);
    EXPECT_STRNE(refused.result.message, "");

    auto shortRows = [](void*, uint32_t width, uint32_t, QgfPixels* pixels) {
        static uint8_t row[64];
        *pixels = {row, size_t{width} * 3 - 1};
        return true;
    };
    QgfResult result;
    const QgfRequest tooShort = {qgf.data(), qgf.size(), PixelLayout::Bgr24,
                                 shortRows,  nullptr,    nullptr};
    EXPECT_EQ(QgfDecode(tooShort, &result), QgfStatus::NoMemory);
}

// Each block of the decoder refused in turn: the decode ends with NoMemory, or with the
// picture where libpng can do without the block, and never keeps a block.
class DecoderAllocation : public ::testing::TestWithParam<NamedImage> {};

TEST_P(DecoderAllocation, EveryRefusedBlockEndsCleanly) {
    const Bytes qgf = EncodeQgf(GetParam().image);
    CountingHeap whole;
    const Decoded good = Decode(qgf, PixelLayout::Bgr24, &whole);
    ASSERT_EQ(good.result.status, QgfStatus::Ok);
    ASSERT_GT(whole.requests, 2u);
    int refusals = 0;
    for (size_t fail = 0; fail < whole.requests; ++fail) {
        SCOPED_TRACE("block " + std::to_string(fail));
        CountingHeap heap;
        heap.failAt = fail;
        const Decoded decoded = Decode(qgf, PixelLayout::Bgr24, &heap);
        EXPECT_TRUE(heap.live.empty());
        if (decoded.result.status == QgfStatus::Ok) {
            EXPECT_EQ(Rows(decoded.host), Rows(good.host));
        } else {
            EXPECT_EQ(decoded.result.status, QgfStatus::NoMemory) << decoded.result.message;
            ++refusals;
        }
    }
    EXPECT_GT(refusals, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderAllocation, ::testing::ValuesIn(KindsToCorrupt()),
                         [](const auto& info) { return info.param.name; });

// Hosts decode on several threads at once (gdk-pixbuf's thumbnailers, Qt's image readers):
// the pictures are those of one decode at a time.
TEST(DecoderThreads, DecodesAtOnceGiveTheSamePictures) {
    std::vector<Bytes> files;
    std::vector<Bytes> pictures;
    for (const NamedImage& kind : EveryKind()) {
        files.push_back(EncodeQgf(kind.image));
        pictures.push_back(Rows(Decode(files.back()).host));
    }
    files.push_back(WithExtraImageData(PatternImage(PNG_COLOR_TYPE_RGB, 8, 3, 3), 4 << 20));
    pictures.push_back(Rows(Decode(files.back()).host));

    constexpr int kThreads = 8;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (size_t i = 0; i < files.size(); ++i) {
                    const size_t at = (i + t * 7 + round) % files.size();
                    const Decoded decoded = Decode(files[at]);
                    if (decoded.result.status != QgfStatus::Ok ||
                        Rows(decoded.host) != pictures[at]) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

struct InfoCase {
    const char* name;
    Bytes bytes;
    QgfStatus status;
    QgfInfo info;
};

void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.name;
}

class DecoderInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DecoderInfo, ReadsWhatTheHeaderClaims) {
    const InfoCase& c = GetParam();
    QgfInfo info = {};
    ASSERT_EQ(QgfReadInfo(c.bytes.data(), c.bytes.size(), &info), c.status);
    if (c.status == QgfStatus::Ok) {
        EXPECT_EQ(info.width, c.info.width);
        EXPECT_EQ(info.height, c.info.height);
        EXPECT_EQ(info.bitDepth, c.info.bitDepth);
        EXPECT_EQ(info.colorType, c.info.colorType);
        EXPECT_EQ(info.interlaced, c.info.interlaced);
    }
}

Bytes Head(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + length);
}

const Bytes kPalette = EncodeQgf(PatternImage(PNG_COLOR_TYPE_PALETTE, 4, 300, 2, true));
const Bytes kGrey = EncodeQgf(PatternImage(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 1, 70000));

INSTANTIATE_TEST_SUITE_P(
    Headers, DecoderInfo,
    ::testing::Values(
        InfoCase{"palette", kPalette, QgfStatus::Ok, {300, 2, 4, 3, true}},
        InfoCase{"tall_grey", kGrey, QgfStatus::Ok, {1, 70000, 16, 4, false}},
        InfoCase{"up_to_the_IHDR_data", Head(kPalette, 29), QgfStatus::Ok, {300, 2, 4, 3, true}},
        InfoCase{"one_byte_short", Head(kPalette, 28), QgfStatus::BadData, {}},
        InfoCase{"magic_only", Head(kPalette, 7), QgfStatus::BadData, {}},
        InfoCase{"shorter_than_the_magic", Head(kPalette, 6), QgfStatus::NotQgf, {}},
        InfoCase{
            "png", EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2)), QgfStatus::NotQgf, {}},
        InfoCase{"zero_height",
                 [] {
                     Bytes b = kPalette;
                     SetImageSize(b, 5, 0);
                     return b;
                 }(),
                 QgfStatus::BadData,
                 {}},
        InfoCase{"width_beyond_31_bits",
                 [] {
                     Bytes b = kPalette;
                     SetImageSize(b, 0x80000000u, 1);
                     return b;
                 }(),
                 QgfStatus::BadData,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A picture of noise, so that every weight of a shrink shows in its result.
PngImage NoiseImage(int colorType, int bitDepth, uint32_t width, uint32_t height, bool interlaced,
                    unsigned seed) {
    PngImage image = PatternImage(colorType, bitDepth, width, height, interlaced);
    std::mt19937 random(seed);
    const uint32_t levels = colorType == PNG_COLOR_TYPE_PALETTE
                                ? static_cast<uint32_t>(image.palette.size())
                                : (1u << bitDepth);
    for (uint16_t& sample : image.samples) {
        sample = static_cast<uint16_t>(random() % levels);
    }
    return image;
}

// The mean of the area each output pixel covers, worked out here in floating point from the
// whole picture (rows of `channels` bytes): along each axis, output pixel d covers source
// pixels [d s / o, (d + 1) s / o), and a partly covered pixel weighs the part it covers.
std::vector<double> ReferenceShrink(const Bytes& whole, uint32_t width, uint32_t height,
                                    int channels, uint32_t outWidth, uint32_t outHeight) {
    auto weights = [](uint32_t source, uint32_t output, uint32_t d) {
        std::vector<std::pair<uint32_t, double>> out;
        const double scale = static_cast<double>(source) / output;
        const double low = d * scale;
        const double high = (d + 1) * scale;
        for (auto i = static_cast<uint32_t>(low); i < high && i < source; ++i) {
            const double covered = std::min(high, i + 1.0) - std::max(low, double(i));
            if (covered > 0) {
                out.push_back({i, covered / scale});
            }
        }
        return out;
    };
    std::vector<double> levels(size_t{outWidth} * outHeight * channels, 0.0);
    for (uint32_t y = 0; y < outHeight; ++y) {
        const auto down = weights(height, outHeight, y);
        for (uint32_t x = 0; x < outWidth; ++x) {
            const auto across = weights(width, outWidth, x);
            for (const auto& [sy, wy] : down) {
                for (const auto& [sx, wx] : across) {
                    for (int c = 0; c < channels; ++c) {
                        levels[(size_t{y} * outWidth + x) * channels + c] +=
                            wy * wx * whole[(size_t{sy} * width + sx) * channels + c];
                    }
                }
            }
        }
    }
    return levels;
}

struct ShrinkCase {
    const char* name;
    PngImage image;
    uint32_t width;
    uint32_t height;
};

void PrintTo(const ShrinkCase& c, std::ostream* os) {
    *os << c.name;
}

class DecoderShrink : public ::testing::TestWithParam<ShrinkCase> {};

// Each output level is the exact mean of the area it covers, rounded to the nearest; the
// same picture interlaced gives the same levels, and so does any size of the host's reads.
TEST_P(DecoderShrink, EachOutputPixelIsTheMeanOfTheAreaItCovers) {
    const ShrinkCase& c = GetParam();
    for (PixelLayout layout : {PixelLayout::Bgr24, PixelLayout::Rgba32}) {
        const int channels = BytesPerPixel(layout);
        const Bytes qgf = EncodeQgf(c.image);
        const Decoded whole = Decode(qgf, layout);
        ASSERT_EQ(whole.result.status, QgfStatus::Ok) << whole.result.message;
        StreamOptions options;
        options.layout = layout;
        options.width = c.width;
        options.height = c.height;
        const StreamDecoded shrunk = DecodeStream(qgf, options);
        ASSERT_EQ(shrunk.result.status, QgfStatus::Ok) << shrunk.result.message;
        EXPECT_EQ(shrunk.host.choices, 1);
        EXPECT_EQ(shrunk.host.claimedWidth, c.image.width);
        EXPECT_EQ(shrunk.host.claimedHeight, c.image.height);
        ASSERT_EQ(shrunk.host.width, std::min(c.width, c.image.width));
        ASSERT_EQ(shrunk.host.height, std::min(c.height, c.image.height));
        EXPECT_EQ(shrunk.result.outputWidth, shrunk.host.width);
        EXPECT_TRUE(SlackUntouched(shrunk.host));
        const Bytes out = Rows(shrunk.host);
        const std::vector<double> reference =
            ReferenceShrink(Rows(whole.host), c.image.width, c.image.height, channels,
                            shrunk.host.width, shrunk.host.height);
        int off = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            off += std::abs(out[i] - reference[i]) > 0.5 + 1e-6 ? 1 : 0;
        }
        EXPECT_EQ(off, 0) << "of " << out.size() << " levels";

        PngImage other = c.image;
        other.interlaced = !other.interlaced;
        const Bytes otherQgf = EncodeQgf(other);
        options.piece = 3;
        EXPECT_EQ(Rows(DecodeStream(otherQgf, options).host), out) << "interlace toggled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DecoderShrink,
    ::testing::Values(
        ShrinkCase{"rgb_noise_97x61_to_13x7", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 97, 61, false, 1),
                   13, 7},
        ShrinkCase{"rgb_noise_64x48_to_32x24", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 64, 48, true, 2),
                   32, 24},
        ShrinkCase{"rgb_noise_301x5_to_300x1", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 301, 5, false, 3),
                   300, 1},
        ShrinkCase{"rgb_noise_40x40_to_1x1", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 40, 40, true, 4), 1,
                   1},
        ShrinkCase{"one_axis_only", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 50, 30, false, 5), 50, 7},
        ShrinkCase{"asked_larger_across", NoiseImage(PNG_COLOR_TYPE_RGB, 8, 20, 30, false, 6), 500,
                   9},
        ShrinkCase{"palette_noise", NoiseImage(PNG_COLOR_TYPE_PALETTE, 4, 77, 33, false, 7), 10,
                   10},
        ShrinkCase{"grey_1bit_noise", NoiseImage(PNG_COLOR_TYPE_GRAY, 1, 129, 65, true, 8), 16, 8},
        ShrinkCase{"rgba16_composited", PatternImage(PNG_COLOR_TYPE_RGB_ALPHA, 16, 45, 27), 11, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of hundreds of megabytes asked for at a thumbnail's size costs the decoder a
// few rows and the thumbnail: a 4000 x 4000 black picture of 1 bit a sample, 7 KB of file
// and 48 MB at three bytes a pixel, shrunk to 128 x 128 without one large block.
TEST(DecoderStreamBounds, AThumbnailOfALargePictureCostsAFewRows) {
    const Bytes bomb = BlackQgf(4000, 4000, 1, PNG_COLOR_TYPE_GRAY);
    ASSERT_LT(bomb.size(), 16u << 10);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        const Bytes qgf = interlaced ? BlackQgf(1000, 1000, 8, PNG_COLOR_TYPE_RGB) : bomb;
        CountingHeap heap;
        StreamOptions options;
        options.width = 128;
        options.height = 128;
        options.heap = &heap;
        const StreamDecoded decoded = DecodeStream(qgf, options);
        ASSERT_EQ(decoded.result.status, QgfStatus::Ok) << decoded.result.message;
        EXPECT_EQ(decoded.host.width, 128u);
        EXPECT_EQ(decoded.host.height, 128u);
        EXPECT_LT(heap.mostHeld, size_t{1} << 20);
        EXPECT_TRUE(heap.live.empty());
        EXPECT_EQ(Rows(decoded.host), Bytes(128 * 128 * 3, 0));
    }
}

// The claims of a file are checked before they cost anything: the magic after its first
// bytes (an endless stream of zeros, as /dev/zero), a size beyond the plug-ins' limit where
// the host knows it, and more pixels than a host is given whole.
TEST(DecoderStreamBounds, TheMagicAndTheSizeComeFirst) {
    const Bytes zeros(1 << 20, 0);
    StreamOptions endless;
    StreamDecoded notQgf = DecodeStream(zeros, endless);
    EXPECT_EQ(notQgf.result.status, QgfStatus::NotQgf);
    EXPECT_EQ(notQgf.source.reads, 1u);
    EXPECT_EQ(notQgf.host.choices, 0);

    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4));
    StreamOptions known;
    known.sizeKnown = true;
    known.maxFileBytes = qgf.size() - 1;
    const StreamDecoded large = DecodeStream(qgf, known);
    EXPECT_EQ(large.result.status, QgfStatus::TooLarge);
    EXPECT_STRNE(large.result.message, "");
    EXPECT_EQ(large.source.reads, 1u);
    EXPECT_EQ(large.host.choices, 0);
    known.maxFileBytes = qgf.size();
    EXPECT_EQ(DecodeStream(qgf, known).result.status, QgfStatus::Ok);

    // 20000 x 20000 claimed by a file of a few bytes: whole, it is refused before the host
    // is asked for a pixel; asked smaller, the host is asked for that size only (and the
    // file then ends far too soon).
    Bytes claim = qgf;
    SetImageSize(claim, 20000, 20000);
    const StreamDecoded whole = DecodeStream(claim);
    EXPECT_EQ(whole.result.status, QgfStatus::TooLarge);
    EXPECT_EQ(whole.host.choices, 1);
    EXPECT_EQ(whole.host.calls, 0);
    StreamOptions small;
    small.width = 128;
    small.height = 128;
    const StreamDecoded thumbnail = DecodeStream(claim, small);
    EXPECT_EQ(thumbnail.result.status, QgfStatus::BadData);
    EXPECT_EQ(thumbnail.host.calls, 1);
    EXPECT_EQ(thumbnail.host.width, 128u);
    // Exactly the limit is given whole.
    Bytes edge = qgf;
    SetImageSize(edge, 16384, 16384);
    const StreamDecoded atLimit = DecodeStream(edge);
    EXPECT_EQ(atLimit.host.calls, 1);
    EXPECT_EQ(uint64_t{atLimit.host.width} * atLimit.host.height, kQgfMaxOutputPixels);
}

// Where the host does not know the size (a pipe, a stream), what the decoder needs is
// counted: a file that holds more than the limit before its picture ends is refused once the
// limit is reached; and reading stops at the end of the picture's data, whatever follows.
TEST(DecoderStreamBounds, ReadingStopsAtTheEndOfThePictureOrAtTheLimit) {
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4));
    Bytes trailing = qgf;
    trailing.resize(qgf.size() + (8 << 20), 0);
    StreamOptions options;
    options.piece = 4096;
    const StreamDecoded decoded = DecodeStream(trailing, options);
    ASSERT_EQ(decoded.result.status, QgfStatus::Ok) << decoded.result.message;
    EXPECT_EQ(decoded.result.bytesRead, qgf.size());
    EXPECT_LE(decoded.source.at, qgf.size() + 4096);

    // A metadata chunk that claims far more than the limit, before the image data.
    Bytes unknown = {0x7F, 0xFF, 0xFF, 0xFF, 'v', 'p', 'A', 'g'};
    unknown.resize(unknown.size() + (2 << 20), 0);
    const Bytes padded = InsertBeforeImageData(qgf, unknown);
    StreamOptions limited;
    limited.maxFileBytes = 1 << 20;
    const StreamDecoded refused = DecodeStream(padded, limited);
    EXPECT_EQ(refused.result.status, QgfStatus::TooLarge) << refused.result.message;
    EXPECT_LE(refused.source.at, size_t{1} << 20);
    EXPECT_EQ(refused.host.calls, 0);
}

TEST(DecoderStreamHost, ARefusedSizeOrAFailedReadEndsTheDecode) {
    const Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4));
    StreamDecoded refused;
    refused.host.refuseSize = true;
    refused.source.bytes = &qgf;
    const QgfStreamRequest request = {ReadPiece, &refused.source,    kQgfSizeUnknown,
                                      0,         PixelLayout::Rgb24, Choose,
                                      Provide,   &refused.host,      nullptr};
    EXPECT_EQ(QgfDecodeStream(request, &refused.result), QgfStatus::NoMemory);
    EXPECT_EQ(refused.host.calls, 0);
    EXPECT_STRNE(refused.result.message, "");

    for (size_t failAfter : {size_t{3}, size_t{40}, qgf.size() - 5}) {
        SCOPED_TRACE(failAfter);
        StreamDecoded failed;
        failed.source.bytes = &qgf;
        failed.source.failAfter = failAfter;
        const QgfStreamRequest reading = {ReadPiece, &failed.source,     kQgfSizeUnknown,
                                          0,         PixelLayout::Rgb24, nullptr,
                                          Provide,   &failed.host,       nullptr};
        EXPECT_EQ(QgfDecodeStream(reading, &failed.result), QgfStatus::BadData);
        EXPECT_STREQ(failed.result.message, "the file cannot be read");
    }
}

// Each block of a shrinking decode refused in turn: it ends with NoMemory and keeps none.
TEST(DecoderStreamHost, EveryRefusedBlockOfAShrinkEndsCleanly) {
    for (bool interlaced : {false, true}) {
        const Bytes qgf = EncodeQgf(NoiseImage(PNG_COLOR_TYPE_RGB, 8, 30, 20, interlaced, 9));
        CountingHeap whole;
        StreamOptions options;
        options.width = 7;
        options.height = 5;
        options.heap = &whole;
        const StreamDecoded good = DecodeStream(qgf, options);
        ASSERT_EQ(good.result.status, QgfStatus::Ok);
        for (size_t fail = 0; fail < whole.requests; ++fail) {
            SCOPED_TRACE("block " + std::to_string(fail));
            CountingHeap heap;
            heap.failAt = fail;
            options.heap = &heap;
            const StreamDecoded decoded = DecodeStream(qgf, options);
            EXPECT_TRUE(heap.live.empty());
            if (decoded.result.status == QgfStatus::Ok) {
                EXPECT_EQ(Rows(decoded.host), Rows(good.host));
            } else {
                EXPECT_EQ(decoded.result.status, QgfStatus::NoMemory) << decoded.result.message;
            }
        }
    }
}

}  // namespace
