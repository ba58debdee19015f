// The picture of a QGF stream for the codec: its header read and bounded first, its pixels
// decoded once, on the plug-ins' reentrant decoder and its one list of transformations, so
// that every program shows the picture the viewer shows. The one place that decodes, so
// that a decode into the size a host asks for can take its place.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct WicPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t fileBytes = 0;     // the stream's length from where the codec was given it
    uint8_t* pixels = nullptr;  // rows of WicStride(width) bytes, blue-green-red, top first
};

// Reads what the stream's header claims, from where it stands, and decides whether the codec
// takes it on: the magic, the file's size and the picture's (kWicMaxPictureBytes). Reads
// nothing beyond the header.
HRESULT ReadPictureHeader(IStream* stream, WicPicture* picture);

// Reads the whole stream from `start` and decodes it into picture->pixels.
HRESULT DecodePicture(IStream* stream, ULARGE_INTEGER start, WicPicture* picture);

void ReleasePicture(WicPicture* picture);
