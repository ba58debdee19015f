// The names of the QGF codec in the Windows Imaging Component: its class, its container
// format and its vendor, and what its registry entries say of it.
#pragma once

#include <windows.h>

// {5A3F0C41-8E2B-4D77-9B1A-6C4E2D8F7A10}: the decoder's class.
inline constexpr CLSID kQgfDecoderClass = {
    0x5a3f0c41, 0x8e2b, 0x4d77, {0x9b, 0x1a, 0x6c, 0x4e, 0x2d, 0x8f, 0x7a, 0x10}};
inline constexpr char kQgfDecoderClassText[] = "{5A3F0C41-8E2B-4D77-9B1A-6C4E2D8F7A10}";

// {5A3F0C42-8E2B-4D77-9B1A-6C4E2D8F7A10}: the QGF container format.
inline constexpr GUID kQgfContainerFormat = {
    0x5a3f0c42, 0x8e2b, 0x4d77, {0x9b, 0x1a, 0x6c, 0x4e, 0x2d, 0x8f, 0x7a, 0x10}};
inline constexpr char kQgfContainerFormatText[] = "{5A3F0C42-8E2B-4D77-9B1A-6C4E2D8F7A10}";

// {5A3F0C43-8E2B-4D77-9B1A-6C4E2D8F7A10}: Amber Quill View as the codec's vendor.
inline constexpr char kQgfVendorText[] = "{5A3F0C43-8E2B-4D77-9B1A-6C4E2D8F7A10}";

inline constexpr char kQgfDecoderName[] = "Amber Quill View QGF Decoder";
inline constexpr char kQgfExtension[] = ".qgf";
inline constexpr char kQgfMimeType[] = "image/x-qgf";
