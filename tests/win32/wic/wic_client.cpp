// A program that reads images as any program of the Windows Imaging Component does: the
// imaging factory from COM, a decoder chosen by the system from the file itself (no vendor
// named), its first frame, its pixels. It compares them with a BMP of the viewer's save, so
// that a codec that gives another picture than the viewer shows fails.
//
//   wic_client FILE.qgf VIEWERS.BMP...  exit 0: the same pictures; 1: another; 2: none
//   wic_client --fails FILE...          exit 0 when the system finds no picture in any FILE
//   wic_client --threads FILE.qgf VIEWERS.BMP
//                                       the same, on eight threads of the multi-threaded
//                                       apartment at once: each with a decoder of its own,
//                                       then all on one frame, its first CopyPixels among them
#include <windows.h>
// After <windows.h>, which they need.
#include <wincodec.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <thread>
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

// What the system knows of the decoder it chose: the file extension and the MIME type by
// which programs find it, besides its pattern. E_UNEXPECTED, with a line, when they are not
// the codec's.
HRESULT CheckDecoderInfo(IWICBitmapDecoder* decoder) {
    IWICBitmapDecoderInfo* info = nullptr;
    HRESULT result = decoder->GetDecoderInfo(&info);
    if (FAILED(result)) {
        std::printf("no decoder information: 0x%08lX\n", static_cast<unsigned long>(result));
        return result;
    }
    wchar_t extensions[64] = {};
    wchar_t types[64] = {};
    UINT length = 0;
    info->GetFileExtensions(64, extensions, &length);
    info->GetMimeTypes(64, types, &length);
    info->Release();
    if (std::wcscmp(extensions, L".qgf") != 0 || std::wcscmp(types, L"image/x-qgf") != 0) {
        std::printf("the decoder's extensions \"%ls\" and types \"%ls\"\n", extensions, types);
        return E_UNEXPECTED;
    }
    return S_OK;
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
        result = CheckDecoderInfo(decoder);
    }
    if (SUCCEEDED(result)) {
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

// One file against the viewer's BMP: 0 the same picture, 1 another, 2 none.
int Compare(const char* path, const char* reference) {
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
    GUID container = {};
    std::vector<uint8_t> rows;
    const HRESULT result = Decode(path, width, height, rows, stride, container);
    if (FAILED(result)) {
        std::printf("%s: no picture through WIC: 0x%08lX\n", path,
                    static_cast<unsigned long>(result));
        return 2;
    }
    const std::vector<uint8_t> bmp = ReadFileBytes(reference);
    if (bmp.size() < 54) {
        std::printf("%s: no BMP\n", reference);
        return 2;
    }
    const int32_t bmpWidth = Little32(&bmp[18]);
    const int32_t bmpHeight = Little32(&bmp[22]);
    const auto offset = static_cast<uint32_t>(Little32(&bmp[10]));
    const auto rowsTall = static_cast<uint32_t>(bmpHeight < 0 ? -bmpHeight : bmpHeight);
    if (static_cast<UINT>(bmpWidth) != width || rowsTall != height) {
        std::printf("%s: %ux%u through WIC, %dx%u in the viewer\n", path, width, height, bmpWidth,
                    rowsTall);
        return 1;
    }
    for (UINT y = 0; y < height; ++y) {
        // The viewer's rows, top first when the height is negative.
        const UINT bmpRow = bmpHeight < 0 ? y : height - 1 - y;
        const size_t at = offset + static_cast<size_t>(bmpRow) * stride;
        if (at + width * 3 > bmp.size() ||
            std::memcmp(&bmp[at], &rows[static_cast<size_t>(y) * stride], width * 3) != 0) {
            std::printf("%s: row %u differs from the viewer's\n", path, y);
            return 1;
        }
    }
    std::printf("%s: %ux%u, the viewer's pixels\n", path, width, height);
    return 0;
}

// Eight threads at once, as a multi-threaded apartment may call a codec: each decodes the
// file with a decoder of its own, then every one copies the pixels of one shared frame,
// whose first CopyPixels decodes. 0 when every copy is the viewer's picture.
int CompareOnThreads(const char* path, const char* reference) {
    constexpr int kThreads = 8;
    int outcomes[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&outcomes, i, path, reference] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            outcomes[i] = Compare(path, reference);
            CoUninitialize();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    int worst = 0;
    for (const int outcome : outcomes) {
        worst = outcome > worst ? outcome : worst;
    }

    wchar_t wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(wide, nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height))) {
        std::printf("%s: no shared frame\n", path);
        return 2;
    }
    const UINT stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::vector<uint8_t>> copies(kThreads,
                                             std::vector<uint8_t>(size_t{stride} * height));
    HRESULT results[kThreads] = {};
    threads.clear();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            results[i] = frame->CopyPixels(nullptr, stride, static_cast<UINT>(copies[i].size()),
                                           copies[i].data());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    UINT ownWidth = 0;
    UINT ownHeight = 0;
    UINT ownStride = 0;
    GUID container = {};
    std::vector<uint8_t> own;
    Decode(path, ownWidth, ownHeight, own, ownStride, container);
    for (int i = 0; i < kThreads; ++i) {
        if (FAILED(results[i]) || copies[i] != own) {
            std::printf("%s: thread %d's copy of the shared frame: 0x%08lX, %s\n", path, i,
                        static_cast<unsigned long>(results[i]),
                        copies[i] == own ? "the same" : "other pixels");
            worst = 1;
        }
    }
    frame->Release();
    decoder->Release();
    factory->Release();
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const int outcome = CompareOnThreads(argv[2], argv[3]);
        CoUninitialize();
        return outcome;
    }
    const bool expectFailure = argc >= 2 && std::strcmp(argv[1], "--fails") == 0;
    if (argc < 3 || (!expectFailure && argc % 2 == 0)) {
        std::fputs("usage: wic_client FILE VIEWERS.BMP... | --fails FILE...\n", stderr);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int worst = 0;
    if (expectFailure) {
        for (int i = 2; i < argc; ++i) {
            UINT width = 0;
            UINT height = 0;
            UINT stride = 0;
            GUID container = {};
            std::vector<uint8_t> rows;
            const HRESULT result = Decode(argv[i], width, height, rows, stride, container);
            std::printf("%s: 0x%08lX\n", argv[i], static_cast<unsigned long>(result));
            worst = FAILED(result) ? worst : 1;
        }
    } else {
        for (int i = 1; i + 1 < argc; i += 2) {
            const int outcome = Compare(argv[i], argv[i + 1]);
            worst = outcome > worst ? outcome : worst;
        }
    }
    CoUninitialize();
    return worst;
}
