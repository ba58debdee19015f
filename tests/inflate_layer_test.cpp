// zlib's inflate calls over ISA-L (inflate/isal_zlib_calls.h), read the way libpng reads
// image data, against zlib itself on the same streams: every sound stream, whatever the
// sizes of its chunks and rows, gives zlib's rows, warnings and end, and ISA-L inflated it;
// on a damaged stream ISA-L either ends as zlib does, or gives the stream up, or fails the
// decode (which the loader then does again with zlib), but never shows a picture zlib
// would not.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "inflate/inflater.h"
#include "inflate/isal_zlib_calls.h"
#include "tests/support/image_data_reader.h"

namespace {

const InflateCalls kZlib = {inflateInit2_, inflateValidate, inflate, inflateEnd};
const InflateCalls kLayer = {aqz_inflateInit2_, aqz_inflateValidate, aqz_inflate, aqz_inflateEnd};

// Bytes of the kinds a PNG's rows hold.
Bytes PhotoLike(size_t size) {
    Bytes bytes(size);
    uint32_t noise = 12345;
    for (size_t i = 0; i < size; ++i) {
        noise = noise * 1103515245 + 12345;
        bytes[i] = static_cast<uint8_t>((i % 3001) / 24 + (i / 3001) % 50 + ((noise >> 16) & 7));
    }
    return bytes;
}

Bytes Noise(size_t size) {
    Bytes bytes(size);
    uint32_t state = 99;
    for (uint8_t& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes TextLike(size_t size) {
    const std::string words = "the quick brown fox jumps over the lazy dog; amber quill view ";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(words[(i * 7 + i / 61) % words.size()]);
    }
    return bytes;
}

struct Compression {
    int level = 9;
    int windowBits = 15;
    int strategy = Z_DEFAULT_STRATEGY;
    size_t flushEvery = 0;  // a full flush after so many bytes, as some writers make
};

Bytes Compressed(const Bytes& data, const Compression& how) {
    z_stream stream = {};
    EXPECT_EQ(deflateInit2(&stream, how.level, Z_DEFLATED, how.windowBits, 8, how.strategy), Z_OK);
    Bytes out(deflateBound(&stream, data.size()) + data.size() / 8 + 64);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const size_t step = how.flushEvery != 0 ? how.flushEvery : data.size() + 1;
    for (size_t at = 0;; at += step) {
        const size_t end = std::min(data.size(), at + step);
        stream.next_in = const_cast<uint8_t*>(data.data()) + at;
        stream.avail_in = static_cast<uInt>(end - at);
        const bool last = end == data.size();
        EXPECT_NE(deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
        if (last) {
            break;
        }
    }
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

struct SoundStream {
    const char* name;
    Bytes data;
    Compression how;
    size_t extraBytes = 0;  // bytes after the stream's end, in its last chunk
    // A window smaller than ISA-L's that the data outgrows: ISA-L may give it up.
    bool mayBeGivenUp = false;
};

void PrintTo(const SoundStream& s, std::ostream* os) {
    *os << s.name;
}

std::vector<SoundStream> SoundStreams() {
    return {
        {"photo", PhotoLike(150000), {}},
        {"photoFastest", PhotoLike(150000), {1}},
        {"photoFiltered", PhotoLike(150000), {9, 15, Z_FILTERED}},
        // A thousand to one: ISA-L takes the whole input long before it has handed over
        // the output, which a reader must not take for the end of the data.
        {"zeros", Bytes(400000, 0), {}},
        {"noiseStored", Noise(70000), {0}},
        {"noiseLittleGain", Noise(70000), {6}},
        {"textFixedCodes", TextLike(50000), {9, 15, Z_FIXED}},
        {"photoHuffmanOnly", PhotoLike(50000), {9, 15, Z_HUFFMAN_ONLY}},
        {"photoRunLengths", PhotoLike(50000), {9, 15, Z_RLE}},
        {"photoFlushedInParts", PhotoLike(60000), {9, 15, Z_DEFAULT_STRATEGY, 10000}},
        {"sixBytesSmallWindow", PhotoLike(6), {9, 9}},
        {"withinASmallWindow", PhotoLike(400), {9, 9}},
        {"oneByte", Bytes(1, 42), {}},
        {"extraBytesAfterTheEnd", PhotoLike(60000), {}, 5},
        {"outgrowsASmallWindow", PhotoLike(100000), {9, 9}, 0, true},
    };
}

Bytes StreamOf(const SoundStream& s) {
    Bytes stream = Compressed(s.data, s.how);
    stream.insert(stream.end(), s.extraBytes, 0x5A);
    return stream;
}

struct Reading {
    size_t chunkBytes;
    size_t rowBytes;
};

// Chunks and rows of many sizes against each other: one byte at a time either way, a row
// that is a part of a chunk and one that spans several, and libpng's own sizes.
const Reading kReadings[] = {{1, 97},       {7, 1},       {8192, 12001},
                             {20000, 3001}, {65536, 300}, {SIZE_MAX, 65536}};

class SoundStreamsWithIsal : public ::testing::TestWithParam<SoundStream> {};

TEST_P(SoundStreamsWithIsal, EndAsWithZlibInEveryReading) {
    const SoundStream& s = GetParam();
    const Bytes stream = StreamOf(s);
    const size_t size = s.data.size();
    for (const Reading& reading : kReadings) {
        if (reading.rowBytes * 2000 < size || reading.chunkBytes * 2000 < stream.size()) {
            continue;  // a byte at a time through a large stream shows nothing more
        }
        // The rows take all the data, less of it, or more than there is.
        for (size_t image : {size, size > 100 ? size - 100 : size, size + 100}) {
            for (bool checksum : {true, false}) {
                SCOPED_TRACE("chunks of " + std::to_string(reading.chunkBytes) + ", rows of " +
                             std::to_string(reading.rowBytes) + ", image of " +
                             std::to_string(image) + (checksum ? ", checked" : ""));
                const ImageDataReading how = {reading.chunkBytes, reading.rowBytes, image,
                                              checksum};
                const ImageDataOutcome zlib = ReadImageData(kZlib, stream, how);
                const IsalCounts before = ThreadIsalCounts();
                const ImageDataOutcome isal = ReadImageData(kLayer, stream, how);
                const IsalCounts after = ThreadIsalCounts();
                EXPECT_EQ(after.streams, before.streams + 1) << "ISA-L did not inflate it";
                if (s.mayBeGivenUp && after.givenUp != before.givenUp) {
                    continue;
                }
                EXPECT_EQ(after.givenUp, before.givenUp) << Described(isal);
                EXPECT_EQ(Described(isal), Described(zlib));
                EXPECT_TRUE(isal == zlib);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SoundStreamsWithIsal, ::testing::ValuesIn(SoundStreams()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the loader relies on: a damaged stream that ISA-L does not give up and on which the
// decode does not fail ends exactly as with zlib. Anything else is decoded again with zlib.
void ExpectNothingOfIsalsOwn(const Bytes& stream, const ImageDataReading& how,
                             const std::string& what) {
    SCOPED_TRACE(what);
    const ImageDataOutcome zlib = ReadImageData(kZlib, stream, how);
    const IsalCounts before = ThreadIsalCounts();
    const ImageDataOutcome isal = ReadImageData(kLayer, stream, how);
    const bool givenUp = ThreadIsalCounts().givenUp != before.givenUp;
    if (!givenUp && isal.error.empty()) {
        EXPECT_EQ(Described(isal), Described(zlib));
        EXPECT_TRUE(isal == zlib);
    }
}

struct Damage {
    const char* name;
    Compression how;
    size_t chunkBytes;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedStreamsWithIsal : public ::testing::TestWithParam<Damage> {};

// Every byte of a stream turned round, and one bit of it, then the stream cut at every
// length: the header, the codes, the data and the checksum, in one chunk or in many. The
// checksum left unchecked changes zlib's verdict only where the damage reaches the
// checksum: there, both ways.
TEST_P(DamagedStreamsWithIsal, NeverShowWhatZlibWouldNot) {
    const Damage& d = GetParam();
    const Bytes data = PhotoLike(3000);
    const Bytes stream = Compressed(data, d.how);
    const size_t checksumAt = stream.size() - 4;
    for (bool checksum : {true, false}) {
        const ImageDataReading how = {d.chunkBytes, 301, data.size(), checksum};
        for (size_t at = checksum ? 0 : checksumAt; at < stream.size(); ++at) {
            for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x10}}) {
                Bytes damaged = stream;
                damaged[at] ^= mask;
                ExpectNothingOfIsalsOwn(
                    damaged, how, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
            }
        }
        for (size_t length = checksum ? 0 : checksumAt; length < stream.size(); ++length) {
            ExpectNothingOfIsalsOwn(Bytes(stream.begin(), stream.begin() + length), how,
                                    "cut at " + std::to_string(length));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStreamsWithIsal,
                         ::testing::Values(Damage{"dynamicCodesOneChunk", {}, SIZE_MAX},
                                           Damage{"dynamicCodesSmallChunks", {}, 13},
                                           Damage{"fixedCodes", {9, 15, Z_FIXED}, 4096},
                                           Damage{"storedBlocks", {0}, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A checksum that does not match: zlib says so where the caller checks it (with the last
// row, when the checksum comes in the same chunk) and takes the data where it does not;
// ISA-L gives the stream up either way (a stream it read wrongly would not match either),
// for zlib to decide.
TEST(IsalChecksum, AnotherChecksumIsGivenUpWhetherCheckedOrNot) {
    const Bytes data = PhotoLike(20000);
    Bytes stream = Compressed(data, {});
    stream.back() ^= 0x01;
    for (bool checksum : {true, false}) {
        const ImageDataReading how = {8192, 3001, data.size(), checksum};
        const ImageDataOutcome zlib = ReadImageData(kZlib, stream, how);
        EXPECT_EQ(zlib.error, checksum ? "incorrect data check" : "");
        const IsalCounts before = ThreadIsalCounts();
        ReadImageData(kLayer, stream, how);
        EXPECT_EQ(ThreadIsalCounts().givenUp, before.givenUp + 1) << checksum;
    }
}

// Headers zlib refuses, or that ask for what ISA-L is not given: all zlib's to judge.
TEST(IsalHeader, WhatZlibWouldRefuseOrThatNamesADictionaryIsGivenUp) {
    const Bytes data = PhotoLike(3000);
    const Bytes stream = Compressed(data, {});
    struct Case {
        const char* name;
        uint8_t method;
        uint8_t flags;
    };
    const uint8_t flags = stream[1];
    for (const Case& c :
         {Case{"headerCheck", stream[0], static_cast<uint8_t>(flags ^ 1)}, Case{"method7", 0x77, 0},
          Case{"window64K", 0x88, 0}, Case{"dictionary", 0x78, 0x20}}) {
        Bytes bad = stream;
        bad[0] = c.method;
        bad[1] = c.flags;
        if (c.flags != static_cast<uint8_t>(flags ^ 1)) {
            bad[1] = static_cast<uint8_t>(c.flags + (31 - (bad[0] * 256 + c.flags) % 31) % 31);
        }
        SCOPED_TRACE(c.name);
        const IsalCounts before = ThreadIsalCounts();
        const ImageDataOutcome isal = ReadImageData(kLayer, bad, {8192, 300, data.size(), true});
        EXPECT_EQ(ThreadIsalCounts().givenUp, before.givenUp + 1) << Described(isal);
        EXPECT_FALSE(isal.error.empty());
    }
}

// One stream after another on the same stream state, as libpng reuses it (a colour
// profile's, then the image data's), and the calls around the data as zlib answers them.
TEST(IsalStreamState, ServesOneStreamAfterAnotherAsZlibDoes) {
    const Bytes first = PhotoLike(5000);
    const Bytes second = TextLike(40000);
    // The first decides the window (8 KiB), which a reset keeps; a reset with a window
    // size of 0 takes the next stream's own again.
    const Bytes streams[] = {Compressed(first, {9, 13}), Compressed(first, {6, 13}),
                             Compressed(second, {})};
    struct Step {
        int status;
        uLong totalIn;
        uLong totalOut;
        uInt availIn;
    };
    auto run = [&](const InflateCalls& calls, int (*reset2)(z_streamp, int),
                   int (*reset)(z_streamp)) {
        std::vector<Step> steps;
        z_stream stream = {};
        EXPECT_EQ(calls.init2(&stream, 0, ZLIB_VERSION, sizeof stream), Z_OK);
        Bytes out(second.size() + 10);
        for (size_t i = 0; i < std::size(streams); ++i) {
            if (i == 1) {
                EXPECT_EQ(reset(&stream), Z_OK);
            } else if (i == 2) {
                EXPECT_EQ(reset2(&stream, 0), Z_OK);
            }
            Bytes input = streams[i];
            input.push_back(0x11);  // a byte after the end, left in the input
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(input.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            int status = calls.inflate(&stream, Z_NO_FLUSH);
            steps.push_back({status, stream.total_in, stream.total_out, stream.avail_in});
            // After the end: the end again, and no progress is no error here.
            status = calls.inflate(&stream, Z_NO_FLUSH);
            steps.push_back({status, stream.total_in, stream.total_out, stream.avail_in});
        }
        calls.end(&stream);
        return steps;
    };
    const std::vector<Step> zlib = run(kZlib, inflateReset2, inflateReset);
    const std::vector<Step> isal = run(kLayer, aqz_inflateReset2, aqz_inflateReset);
    ASSERT_EQ(isal.size(), zlib.size());
    for (size_t i = 0; i < zlib.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(isal[i].status, zlib[i].status);
        EXPECT_EQ(isal[i].totalIn, zlib[i].totalIn);
        EXPECT_EQ(isal[i].totalOut, zlib[i].totalOut);
        EXPECT_EQ(isal[i].availIn, zlib[i].availIn);
    }
}

// A thread that chose zlib gets zlib through the same calls, and ISA-L counts nothing.
TEST(IsalChoice, AThreadThatChoseZlibInflatesWithZlib) {
    const Bytes data = PhotoLike(30000);
    Bytes stream = Compressed(data, {});
    stream.back() ^= 0x01;  // which ISA-L would give up
    const ImageDataReading how = {8192, 3001, data.size(), true};
    const IsalCounts before = ThreadIsalCounts();
    ImageDataOutcome outcome;
    {
        const ScopedInflater zlib(Inflater::Zlib);
        outcome = ReadImageData(kLayer, stream, how);
    }
    EXPECT_EQ(ThreadIsalCounts().streams, before.streams);
    EXPECT_EQ(ThreadIsalCounts().givenUp, before.givenUp);
    EXPECT_EQ(outcome, ReadImageData(kZlib, stream, how));
    EXPECT_EQ(ThreadInflater(), Inflater::Isal) << "the choice before the scope is back";
}

}  // namespace
