// One zlib stream (RFC 1950) inflated by ISA-L, in the shape of zlib's own inflate() as its
// caller sees it: the same output, the stream's end in the same place, the bytes after it
// left in the input, and Z_BUF_ERROR where zlib gives it. ISA-L inflates only the deflate
// data; the two bytes of the header and the four of the Adler-32 after the data are read
// here, as zlib reads them.
//
// What it guards against:
// - ISA-L takes input ahead of its output: it may have taken the whole input and still hold
//   output it has not handed over. libpng reads the next chunk whenever the input is empty,
//   and after the last one there is none ("Not enough image data"). So the last byte of
//   each input is held back until ISA-L has handed over all it has and needs more.
// - ISA-L is not zlib. It takes some streams that zlib refuses (an incomplete Huffman code),
//   refuses others at another point, and says nothing in zlib's words. Wherever the stream
//   is not plainly sound, it is given up (Z_DATA_ERROR, counted in inflate/inflater.h) for
//   the decoder to decode again with zlib: any error of ISA-L's, an Adler-32 that does not
//   match (also where the caller leaves the checksum unchecked: a stream ISA-L read wrongly
//   has a wrong checksum), a header zlib would refuse or that asks for a dictionary, and a
//   stream whose window is smaller than ISA-L's once its output outgrows that window
//   (zlib's verdict on distances beyond it depends on the sizes of the caller's buffers).
#pragma once

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cstdint>

struct IsalStream {
    enum class Phase { Header, Body, Trailer, End, GivenUp };

    inflate_state isal;
    Phase phase;
    int windowBits;        // as zlib keeps it: the caller's, or the first header's when that was 0
    uint32_t windowBytes;  // of this stream's header
    uint64_t totalOut;
    uint8_t header[2];
    int headerBytes;
    uint32_t trailer;
    int trailerBytes;
    uint32_t adler;  // of the output, as ISA-L computed it
    // The caller's input as this stream left it: where the next byte was, and how many of
    // the bytes just before it were taken from the same buffer, so that bytes ISA-L read
    // past the end of the stream can be put back where the caller sees them.
    const Bytef* lastNextIn;
    uint64_t takenBefore;
};

// Starts a new stream, as zlib's inflateReset2 does; windowBits 0 takes the stream's own,
// 8 to 15 is the largest window the stream may ask for.
void BeginIsalStream(IsalStream& stream, int windowBits);

// zlib's inflate() on the stream, over the caller's fields of `strm`.
int InflateWithIsal(IsalStream& stream, z_streamp strm, int flush);

// The text of the error that tells that ISA-L gave the stream up.
extern const char kIsalGaveUp[];
