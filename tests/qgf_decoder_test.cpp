// The decoder for other programs against the viewer's own loader: the same picture for
// every kind of file and every byte order a host may ask for, the same verdict and message
// for broken and flawed files, the viewer's limits, a bound on the work that extra data
// after the picture can cause, no block kept on any path, and no state shared between
// decodes on several threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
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
    std::set<void*> live;
};

void* CountingAllocate(void* context, size_t bytes) {
    auto* heap = static_cast<CountingHeap*>(context);
    const size_t index = heap->requests++;
    heap->largest = std::max(heap->largest, bytes);
    if (index == heap->failAt) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    heap->live.insert(block);
    return block;
}

void CountingRelease(void* context, void* block) {
    auto* heap = static_cast<CountingHeap*>(context);
    if (block != nullptr) {
        EXPECT_EQ(heap->live.erase(block), 1u) << "a block released that was not handed out";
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

// What every decode must agree on with the viewer: shown or not, the same pixels, and the
// message the viewer's box ends with (an error) or begins with (the first warning).
void ExpectSameAsViewer(const Bytes& qgf, const std::string& what) {
    SCOPED_TRACE(what);
    const ViewerPicture viewer = LoadWithViewer(qgf);
    const Decoded decoded = Decode(qgf);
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
