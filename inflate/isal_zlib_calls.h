// zlib's inflate calls, as libpng makes them, over ISA-L or zlib as the calling thread
// chose (inflate/inflater.h). The from-source libpng calls these in place of zlib's: its
// archive's references are renamed (inflate/renamed_calls.txt, applied by
// cmake/libpng_simd.cmake), so libpng and every transformation stay as they are, and
// nothing else of the program, nor any library it loads, reaches them.
//
// The stream's state is this layer's own; zlib's, when the stream is zlib's, lives inside
// it. Every block comes from the stream's zalloc, as zlib's would.
#pragma once

#include <zlib.h>

extern "C" {

int aqz_inflateInit2_(z_streamp strm, int windowBits, const char* version, int streamSize);
int aqz_inflateReset(z_streamp strm);
int aqz_inflateReset2(z_streamp strm, int windowBits);
int aqz_inflateValidate(z_streamp strm, int check);
int aqz_inflate(z_streamp strm, int flush);
int aqz_inflateEnd(z_streamp strm);

}  // extern "C"
