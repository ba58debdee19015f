// The one list of decoder settings that brings every kind of PNG to its true picture, 8 bits
// a sample and opaque: the viewer's loader and the decoder for other programs both decode
// through it, so that every program shows a file alike.
#pragma once

#include <png.h>

// The order of a picture's bytes in memory. Only the order differs: the pixels are the same.
enum class PixelLayout {
    Bgr24,   // blue, green, red: the viewer's surface
    Rgb24,   // red, green, blue
    Rgba32,  // red, green, blue and an alpha of 255, for hosts that want four bytes a pixel
};

inline constexpr int BytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::Rgba32 ? 4 : 3;
}

// Has the decoder skip, unread, the chunks of any length whose content the picture does not
// depend on: it would otherwise allocate whatever length one of them claims, up to 2 GiB.
void SkipUnusedChunks(png_structp decoder);

// What the header of a stream says of its picture.
struct StreamHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
};

// Starts the decode of a whole PNG stream, signature included, that `read` hands over from
// `source`: skips the unused chunks as above, reads up to the image data, and gives back
// what the header says. The decoder may jump out of it, as out of any of its calls. Every
// checksum of the stream stays checked: each chunk's CRC-32 and the Adler-32 of the
// inflated image data, so that a file damaged before its chunks' CRCs were written (they
// then match) is still refused.
StreamHeader StartReading(png_structp decoder, png_infop info, void* source, png_rw_ptr read);

// Asks for every kind of PNG as 8-bit samples in `layout`: grey of any depth widened, 16-bit
// samples cut to 8 bits, palettes expanded, and images with transparency composited onto the
// file's background colour, or onto black, the viewer's own background, where it names none.
// Ends by updating the decoder's information, so the row size is known from here on and no
// further setting can be made: a caller's own row callbacks are set before.
//
// The rows of an interlaced picture come as the passes hold them: combined by the decoder
// into whole rows of the picture (Passes::Combined, for a reader of the whole picture), or
// each pass's part of a row on its own, its pixels packed (Passes::Apart, for a reader that
// places them itself).
enum class Passes { Combined, Apart };
void RequestTruePicture(png_structp decoder, png_infop info, int bitDepth, int colorType,
                        PixelLayout layout, Passes passes);
