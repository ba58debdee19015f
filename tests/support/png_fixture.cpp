/*
 * Generates pixel values, packs them into rows, has libpng write them to memory and turns the
 * result into a QGF stream. That last step swaps the first 16 bytes for as many others, so chunks
 * after IHDR keep their offsets and one search serves both formats. The remaining functions edit a
 * finished stream in place; since every chunk carries a CRC, a change to its bytes has to be
 * followed by a new checksum.
 */
#include "tests/support/png_fixture.h"

#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace {

void AppendToBytes(png_structp writer, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(writer));
    out->insert(out->end(), data, data + length);
}

// Passed instead of a null pointer, for which libpng would use its own flush and take the output
// vector for a FILE.
void FlushNothing(png_structp) {}

// The rows as PNG lays them out: samples below 8 bits packed from the high bit on,
// 16-bit samples big-endian.
std::vector<Bytes> PackRows(const PngImage& image) {
    const size_t perRow = size_t{image.width} * ChannelCount(image.colorType);
    std::vector<Bytes> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        Bytes& row = rows[y];
        const uint16_t* samples = image.samples.data() + y * perRow;
        if (image.bitDepth == 16) {
            for (size_t i = 0; i < perRow; ++i) {
                row.push_back(static_cast<uint8_t>(samples[i] >> 8));
                row.push_back(static_cast<uint8_t>(samples[i]));
            }
        } else if (image.bitDepth == 8) {
            row.assign(samples, samples + perRow);
        } else {
            const int depth = image.bitDepth;
            // Rounds up to whole bytes, so nine 1-bit samples take two. The row starts as zeros
            // because the samples are then merged in with OR, which also leaves the unused bits at
            // the end zero.
            row.assign((perRow * depth + 7) / 8, 0);
            for (size_t i = 0; i < perRow; ++i) {
                const size_t bit = i * depth;
                // At depth 2 the second sample starts at bit 2 and is shifted left by 8 - 2 - 2 =
                // 4, so a value of 3 becomes 0x30. A sample never straddles two bytes, as depths
                // 1, 2 and 4 divide 8.
                row[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - depth - bit % 8));
            }
        }
    }
    return rows;
}

}  // namespace

// The default covers grey and palette images, whose pixels are one sample each.
int ChannelCount(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

PngImage PatternImage(int colorType, int bitDepth, uint32_t width, uint32_t height,
                      bool interlaced) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.bitDepth = bitDepth;
    image.colorType = colorType;
    image.interlaced = interlaced;
    const uint32_t maxValue = (1u << bitDepth) - 1;
    const int channels = ChannelCount(colorType);
    // The seed depends only on colour type and depth, so the same arguments give the same picture
    // on every run, and a test that fails can be repeated.
    uint32_t seed = 12345 + colorType * 31 + bitDepth;
    for (uint32_t i = 0; i < width * height * channels; ++i) {
        seed = seed * 1103515245 + 12345;
        // Mostly varied values, with the extremes of the range (and of alpha) mixed in.
        const uint32_t pick = (seed >> 16) % 8;
        const uint32_t value = pick == 0 ? 0 : pick == 1 ? maxValue : (seed >> 8) & maxValue;
        image.samples.push_back(static_cast<uint16_t>(value));
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The products are cut to a byte and so wrap: entry 7 has red 7 * 37 + 5 = 264, stored as
        // 8. Depth 4 gives 16 entries.
        for (uint32_t i = 0; i <= maxValue; ++i) {
            image.palette.push_back({static_cast<png_byte>(i * 37 + 5),
                                     static_cast<png_byte>(255 - i * 11),
                                     static_cast<png_byte>(i * 73 + 100)});
        }
    }
    return image;
}

Bytes EncodePng(const PngImage& image) {
    Bytes out;
    std::vector<Bytes> rows = PackRows(image);
    std::vector<png_bytep> rowPointers;
    // The pointers lead into `rows`, which therefore has to stay unchanged until the image is
    // written.
    for (Bytes& row : rows) {
        rowPointers.push_back(row.data());
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    // libpng reports an error by jumping back to this point, so it has to be set before the calls
    // that can fail. Whatever was written by then is dropped, and the caller gets an empty result
    // rather than half a file.
    if (setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(writer, &out, AppendToBytes, FlushNothing);
    png_set_IHDR(writer, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        png_set_PLTE(writer, info, image.palette.data(), static_cast<int>(image.palette.size()));
    }
    if (!image.paletteAlpha.empty()) {
        png_set_tRNS(writer, info, image.paletteAlpha.data(),
                     static_cast<int>(image.paletteAlpha.size()), nullptr);
    } else if (image.transparent) {
        png_color_16 color = *image.transparent;
        png_set_tRNS(writer, info, nullptr, 0, &color);
    }
    if (image.background) {
        png_color_16 color = *image.background;
        png_set_bKGD(writer, info, &color);
    }
    png_write_info(writer, info);
    if (image.interlaced) {
        png_set_interlace_handling(writer);
    }
    png_write_image(writer, rowPointers.data());
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return out;
}

// Leaves out the PNG signature and the length and type of IHDR, 8 + 4 + 4 bytes, and puts 7 + 9 in
// their place. An empty PNG, as a refused image gives, yields the 16 header bytes alone.
Bytes PngToQgf(const Bytes& png, uint8_t filler) {
    Bytes qgf = {'Q', 'u', 'e', 'l', 't', 'G', 'F'};
    qgf.insert(qgf.end(), 9, filler);
    if (png.size() > 16) {
        qgf.insert(qgf.end(), png.begin() + 16, png.end());
    }
    return qgf;
}

uint32_t ChunkCrc(const uint8_t* typeAndData, size_t length) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), typeAndData, static_cast<uInt>(length)));
}

// The offset is that of the chunk's length field; its data starts 8 bytes later. Only length and
// type need to be present, so a chunk whose data is cut short is still found.
size_t FindChunk(const Bytes& stream, const char* type) {
    // IHDR comes first and has 13 bytes; a QGF stream holds neither its length nor its type.
    if (std::memcmp(type, "IHDR", 4) == 0) {
        return 8;
    }
    for (size_t at = 33; at + 8 <= stream.size();) {
        const uint32_t length =
            (stream[at] << 24) | (stream[at + 1] << 16) | (stream[at + 2] << 8) | stream[at + 3];
        if (std::memcmp(&stream[at + 4], type, 4) == 0) {
            return at;
        }
        at += 12 + size_t{length};
    }
    return std::string::npos;
}

// The stream must hold at least 33 bytes, the whole of IHDR.
void SetImageSize(Bytes& stream, uint32_t width, uint32_t height) {
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            stream[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    };
    put(16, width);
    put(20, height);
    // Over the type and the 13 data bytes; a QGF stream holds no type at offset 12.
    uint8_t typeAndData[17] = {'I', 'H', 'D', 'R'};
    // Copied after both sizes are written, because the CRC has to cover the new values.
    std::memcpy(typeAndData + 4, &stream[16], 13);
    put(29, ChunkCrc(typeAndData, sizeof typeAndData));
}

void RepairChunkCrcs(Bytes& qgf) {
    if (qgf.size() < 33) {
        return;
    }
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            qgf[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    };
    uint8_t ihdr[17] = {'I', 'H', 'D', 'R'};
    std::memcpy(ihdr + 4, &qgf[16], 13);
    put(29, ChunkCrc(ihdr, sizeof ihdr));
    for (size_t at = 33; at + 12 <= qgf.size();) {
        const uint64_t length =
            (uint32_t{qgf[at]} << 24) | (qgf[at + 1] << 16) | (qgf[at + 2] << 8) | qgf[at + 3];
        // The loop condition ensures that at + 12 is within the stream, so the subtraction cannot
        // wrap below zero.
        if (length > qgf.size() - at - 12) {
            return;
        }
        // Type and data start 4 bytes into the chunk. For IEND, with no data, the CRC covers the
        // four type bytes and goes to offset 8.
        put(at + 8 + length, ChunkCrc(&qgf[at + 4], 4 + length));
        at += 12 + length;
    }
}
