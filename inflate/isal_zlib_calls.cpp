#include "inflate/isal_zlib_calls.h"

#include <cstdlib>
#include <new>

#include "inflate/inflater.h"
#include "inflate/isal_stream.h"

namespace {

// What the caller's stream points at as its state.
struct Layer {
    z_streamp owner;     // the stream it belongs to, as zlib checks its own
    bool isal;           // the current stream is ISA-L's; zlib's otherwise
    bool zlibOpen;       // `zlib` is initialised
    z_stream zlib;       // zlib's stream, its fields copied from the caller's at each call
    IsalStream* stream;  // ISA-L's, made at the first stream ISA-L inflates, kept until the end
};

voidpf DefaultAllocate(voidpf /*opaque*/, uInt items, uInt size) {
    return std::calloc(items, size);
}

void DefaultRelease(voidpf /*opaque*/, voidpf block) {
    std::free(block);
}

Layer* LayerOf(z_streamp strm) {
    if (strm == Z_NULL || strm->zalloc == Z_NULL || strm->zfree == Z_NULL ||
        strm->state == Z_NULL) {
        return nullptr;
    }
    auto* layer = reinterpret_cast<Layer*>(strm->state);
    return layer->owner == strm ? layer : nullptr;
}

void* Allocate(z_streamp strm, size_t bytes) {
    return strm->zalloc(strm->opaque, 1, static_cast<uInt>(bytes));
}

// The caller's fields into zlib's stream, and back after the call: zlib's counts and
// message are the caller's.
void ToZlib(const z_stream& from, z_stream& to) {
    to.next_in = from.next_in;
    to.avail_in = from.avail_in;
    to.total_in = from.total_in;
    to.next_out = from.next_out;
    to.avail_out = from.avail_out;
    to.total_out = from.total_out;
}

void FromZlib(const z_stream& from, z_stream& to) {
    ToZlib(from, to);
    to.msg = from.msg;
    to.adler = from.adler;
    to.data_type = from.data_type;
}

int ResetToZlib(z_streamp strm, Layer& layer, int windowBits) {
    layer.isal = false;
    int status;
    if (layer.zlibOpen) {
        status = inflateReset2(&layer.zlib, windowBits);
    } else {
        layer.zlib = {};
        layer.zlib.zalloc = strm->zalloc;
        layer.zlib.zfree = strm->zfree;
        layer.zlib.opaque = strm->opaque;
        status = inflateInit2(&layer.zlib, windowBits);
        layer.zlibOpen = status == Z_OK;
    }
    FromZlib(layer.zlib, *strm);
    return status;
}

// ISA-L takes the zlib format with a window of zlib's sizes; raw and gzip streams are
// zlib's.
bool IsalTakes(int windowBits) {
    return ThreadInflater() == Inflater::Isal &&
           (windowBits == 0 || (windowBits >= 8 && windowBits <= 15));
}

// ISA-L's state, made once for the stream's life, as zlib makes its own at the start.
bool MakeIsalState(z_streamp strm, Layer& layer) {
    if (layer.stream == nullptr) {
        void* block = Allocate(strm, sizeof(IsalStream));
        if (block == nullptr) {
            return false;
        }
        layer.stream = new (block) IsalStream;
    }
    return true;
}

void ResetToIsal(z_streamp strm, Layer& layer, int windowBits) {
    layer.isal = true;
    BeginIsalStream(*layer.stream, windowBits);
    CountIsalStream();
    strm->total_in = 0;
    strm->total_out = 0;
    strm->msg = Z_NULL;
    strm->adler = 1;
}

}  // namespace

extern "C" {

int aqz_inflateInit2_(z_streamp strm, int windowBits, const char* version, int streamSize) {
    if (version == Z_NULL || version[0] != ZLIB_VERSION[0] ||
        streamSize != static_cast<int>(sizeof(z_stream))) {
        return Z_VERSION_ERROR;
    }
    if (strm == Z_NULL) {
        return Z_STREAM_ERROR;
    }
    strm->msg = Z_NULL;
    if (strm->zalloc == Z_NULL) {
        strm->zalloc = DefaultAllocate;
        strm->opaque = Z_NULL;
    }
    if (strm->zfree == Z_NULL) {
        strm->zfree = DefaultRelease;
    }
    void* block = Allocate(strm, sizeof(Layer));
    if (block == nullptr) {
        return Z_MEM_ERROR;
    }
    auto* layer = new (block) Layer{strm, false, false, {}, nullptr};
    strm->state = reinterpret_cast<internal_state*>(layer);
    if (IsalTakes(windowBits) && !MakeIsalState(strm, *layer)) {
        aqz_inflateEnd(strm);
        return Z_MEM_ERROR;
    }
    const int status = aqz_inflateReset2(strm, windowBits);
    if (status != Z_OK) {
        aqz_inflateEnd(strm);
    }
    return status;
}

int aqz_inflateReset2(z_streamp strm, int windowBits) {
    Layer* layer = LayerOf(strm);
    if (layer == nullptr) {
        return Z_STREAM_ERROR;
    }
    if (!IsalTakes(windowBits)) {
        return ResetToZlib(strm, *layer, windowBits);
    }
    if (!MakeIsalState(strm, *layer)) {
        return Z_MEM_ERROR;
    }
    ResetToIsal(strm, *layer, windowBits);
    return Z_OK;
}

int aqz_inflateReset(z_streamp strm) {
    Layer* layer = LayerOf(strm);
    if (layer == nullptr) {
        return Z_STREAM_ERROR;
    }
    if (layer->isal) {
        // The same window as the stream before, as zlib keeps it.
        BeginIsalStream(*layer->stream, layer->stream->windowBits);
        CountIsalStream();
        strm->total_in = 0;
        strm->total_out = 0;
        strm->msg = Z_NULL;
        strm->adler = 1;
        return Z_OK;
    }
    const int status = inflateReset(&layer->zlib);
    FromZlib(layer->zlib, *strm);
    return status;
}

int aqz_inflateValidate(z_streamp strm, int check) {
    Layer* layer = LayerOf(strm);
    if (layer == nullptr) {
        return Z_STREAM_ERROR;
    }
    // ISA-L's streams have their checksum compared in any case (inflate/isal_stream.h).
    return layer->isal ? Z_OK : inflateValidate(&layer->zlib, check);
}

int aqz_inflate(z_streamp strm, int flush) {
    Layer* layer = LayerOf(strm);
    if (layer == nullptr) {
        return Z_STREAM_ERROR;
    }
    if (layer->isal) {
        return InflateWithIsal(*layer->stream, strm, flush);
    }
    ToZlib(*strm, layer->zlib);
    const int status = inflate(&layer->zlib, flush);
    FromZlib(layer->zlib, *strm);
    return status;
}

int aqz_inflateEnd(z_streamp strm) {
    Layer* layer = LayerOf(strm);
    if (layer == nullptr) {
        return Z_STREAM_ERROR;
    }
    if (layer->zlibOpen) {
        inflateEnd(&layer->zlib);
    }
    if (layer->stream != nullptr) {
        layer->stream->~IsalStream();
        strm->zfree(strm->opaque, layer->stream);
    }
    layer->~Layer();
    strm->zfree(strm->opaque, layer);
    strm->state = Z_NULL;
    return Z_OK;
}

}  // extern "C"
