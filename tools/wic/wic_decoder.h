// The QGF decoder of the Windows Imaging Component: one IWICBitmapDecoder per stream, with
// its one frame. Initialize reads the header only; the pixels are decoded at the first
// CopyPixels. Every method may be called on any thread of a multi-threaded apartment, shows
// nothing, and returns an HRESULT: nothing is thrown across COM.
#pragma once

#include <wincodec.h>

// A new decoder with one reference, or none for want of memory.
IWICBitmapDecoder* NewQgfDecoder();

// Objects of the codec alive now, for DllCanUnloadNow.
LONG LiveCodecObjects();
void CountCodecObject(bool made);
