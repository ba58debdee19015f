// A program that reads images as any program of the Windows Imaging Component does: the
// imaging factory from COM, a decoder chosen by the system from the file itself (no vendor
// named), its first frame, its pixels. It compares them with a BMP of the viewer's save, so
// that a codec that gives another picture than the viewer shows fails.
//
//   wic_client FILE.qgf VIEWERS.BMP     exit 0: the same picture; 1: another; 2: none
//   wic_client --fails FILE             exit 0 when the system finds no picture in FILE
#include <windows.h>
// After <windows.h>, which they need.
#include <wincodec.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> ReadFileBytes(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return bytes;
}

int32_t Little32(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
                                (uint32_t{at[3]} << 24));
}

// The picture through WIC: 24-bit BGR rows of `stride` bytes; the result of the first
// call that failed otherwise.
HRESULT Decode(const char* path, UINT& width, UINT& height, std::vector<uint8_t>& rows,
               UINT& stride, GUID& container) {
    wchar_t wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    IWICImagingFactory* factory = nullptr;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        return result;
    }
    IWICBitmapDecoder* decoder = nullptr;
    result = factory->CreateDecoderFromFilename(wide, nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder);
    IWICBitmapFrameDecode* frame = nullptr;
    if (SUCCEEDED(result)) {
        decoder->GetContainerFormat(&container);
        result = decoder->GetFrame(0, &frame);
    }
    WICPixelFormatGUID format = {};
    if (SUCCEEDED(result)) {
        result = frame->GetPixelFormat(&format);
    }
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat24bppBGR) {
        result = E_UNEXPECTED;
    }
    if (SUCCEEDED(result)) {
        result = frame->GetSize(&width, &height);
    }
    if (SUCCEEDED(result)) {
        stride = (width * 3 + 3) / 4 * 4;
        rows.assign(static_cast<size_t>(stride) * height, 0);
        result = frame->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data());
    }
    if (frame != nullptr) {
        frame->Release();
    }
    if (decoder != nullptr) {
        decoder->Release();
    }
    factory->Release();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: wic_client FILE VIEWERS.BMP | --fails FILE\n", stderr);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const bool expectFailure = std::strcmp(argv[1], "--fails") == 0;
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
    GUID container = {};
    std::vector<uint8_t> rows;
    const HRESULT result =
        Decode(expectFailure ? argv[2] : argv[1], width, height, rows, stride, container);
    CoUninitialize();
    if (expectFailure) {
        std::printf("%s: 0x%08lX\n", argv[2], static_cast<unsigned long>(result));
        return FAILED(result) ? 0 : 1;
    }
    if (FAILED(result)) {
        std::printf("%s: no picture through WIC: 0x%08lX\n", argv[1],
                    static_cast<unsigned long>(result));
        return 2;
    }
    const std::vector<uint8_t> bmp = ReadFileBytes(argv[2]);
    if (bmp.size() < 54) {
        std::printf("%s: no BMP\n", argv[2]);
        return 2;
    }
    const int32_t bmpWidth = Little32(&bmp[18]);
    const int32_t bmpHeight = Little32(&bmp[22]);
    const uint32_t offset = static_cast<uint32_t>(Little32(&bmp[10]));
    const uint32_t rowsTall = static_cast<uint32_t>(bmpHeight < 0 ? -bmpHeight : bmpHeight);
    if (static_cast<UINT>(bmpWidth) != width || rowsTall != height) {
        std::printf("%s: %ux%u through WIC, %dx%u in the viewer\n", argv[1], width, height,
                    bmpWidth, rowsTall);
        return 1;
    }
    for (UINT y = 0; y < height; ++y) {
        // The viewer's rows, top first when the height is negative.
        const UINT bmpRow = bmpHeight < 0 ? y : height - 1 - y;
        const size_t at = offset + static_cast<size_t>(bmpRow) * stride;
        if (at + width * 3 > bmp.size() ||
            std::memcmp(&bmp[at], &rows[static_cast<size_t>(y) * stride], width * 3) != 0) {
            std::printf("%s: row %u differs from the viewer's\n", argv[1], y);
            return 1;
        }
    }
    std::printf("%s: %ux%u, the viewer's pixels\n", argv[1], width, height);
    return 0;
}
