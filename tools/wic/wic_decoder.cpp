/*
 * Serves a QGF stream to the Windows Imaging Component as a decoder with a single frame of 24-bit
 * blue, green and red. The decoder holds the stream and the picture; a frame holds only a
 * reference to its decoder and passes requests for size and pixels on to it. Initialize has to
 * succeed before GetFrame gives out a frame. The first copy that passes the frame's checks decodes
 * the whole picture, and later copies are cut from the same memory. One critical section in the
 * decoder covers this shared state, and both classes enter themselves in a count that tells
 * whether the DLL may be unloaded.
 */
#include "tools/wic/wic_decoder.h"

#include <new>

#include "tools/wic/wic_bounds.h"
#include "tools/wic/wic_identity.h"
#include "tools/wic/wic_picture.h"

namespace {

// Decoders and frames together. DllCanUnloadNow needs it to be zero, so each constructor's call
// must be matched by one in the destructor: a missing increment would let the DLL go while its
// code is in use, a missing decrement would keep it loaded.
volatile LONG liveObjects = 0;

class QgfFrame;

class QgfDecoder final : public IWICBitmapDecoder {
  public:
    QgfDecoder() noexcept {
        InitializeCriticalSection(&lock_);
        CountCodecObject(true);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (object == nullptr) {
            return E_INVALIDARG;
        }
        if (iid == IID_IUnknown || iid == IID_IWICBitmapDecoder) {
            *object = static_cast<IWICBitmapDecoder*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        // The new count is kept in a local, because refs_ is gone once the object has deleted
        // itself.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IWICBitmapDecoder
    HRESULT STDMETHODCALLTYPE QueryCapability(IStream* stream,
                                              DWORD* capability) noexcept override {
        if (stream == nullptr || capability == nullptr) {
            return E_INVALIDARG;
        }
        // A move by zero from the current position changes nothing and reports where the stream
        // stands, so that it can be put back afterwards.
        LARGE_INTEGER none = {};
        ULARGE_INTEGER start = {};
        if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &start))) {
            return E_FAIL;
        }
        // The header goes into a local picture, so the call changes nothing in this object, needs
        // no lock and does not count as Initialize. No pixels are allocated for it, hence there is
        // nothing to release.
        WicPicture probe;
        const HRESULT header = SUCCEEDED(stream->Seek(none, STREAM_SEEK_SET, nullptr))
                                   ? ReadPictureHeader(stream, &probe)
                                   : E_FAIL;
        LARGE_INTEGER back = {};
        back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
        // The position is put back whether or not the header was accepted. A file the codec does
        // not take on is still a successful answer, with no capability set.
        stream->Seek(back, STREAM_SEEK_SET, nullptr);
        *capability = SUCCEEDED(header) ? WICBitmapDecoderCapabilityCanDecodeAllImages : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, WICDecodeOptions) noexcept override {
        if (stream == nullptr) {
            return E_INVALIDARG;
        }
        EnterCriticalSection(&lock_);
        // The answer to an Initialize that follows a successful one, which keeps its stream. After
        // a failed one stream_ is still null, so the decoder may be initialized again.
        HRESULT result = WINCODEC_ERR_WRONGSTATE;
        if (stream_ == nullptr) {
            // The file is the whole stream: where the system's pattern match left it is not
            // where the file begins.
            LARGE_INTEGER none = {};
            result = stream->Seek(none, STREAM_SEEK_SET, &start_);
            result = SUCCEEDED(result) ? ReadPictureHeader(stream, &picture_) : result;
            if (SUCCEEDED(result)) {
                // Kept with a reference of its own, since the pixels are read from it only at a
                // later call.
                stream_ = stream;
                stream_->AddRef();
            }
        }
        LeaveCriticalSection(&lock_);
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* format) noexcept override {
        if (format == nullptr) {
            return E_INVALIDARG;
        }
        *format = kQgfContainerFormat;
        return S_OK;
    }
    // Asks the imaging factory for the component registered under the codec's class, then for that
    // component's decoder interface. Each step runs only if the one before succeeded, result
    // carries the first failure, and both temporary interfaces are released on the way.
    HRESULT STDMETHODCALLTYPE GetDecoderInfo(IWICBitmapDecoderInfo** info) noexcept override {
        if (info == nullptr) {
            return E_INVALIDARG;
        }
        *info = nullptr;
        IWICImagingFactory* factory = nullptr;
        HRESULT result =
            CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
        IWICComponentInfo* component = nullptr;
        if (SUCCEEDED(result)) {
            result = factory->CreateComponentInfo(kQgfDecoderClass, &component);
            factory->Release();
        }
        if (SUCCEEDED(result)) {
            result = component->QueryInterface(IID_IWICBitmapDecoderInfo,
                                               reinterpret_cast<void**>(info));
            component->Release();
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) noexcept override {
        return WINCODEC_ERR_PALETTEUNAVAILABLE;
    }
    // Without metadata the caller's pointer is still cleared, so that it never holds a stale value
    // that could be taken for an interface. GetPreview and GetThumbnail do the same.
    HRESULT STDMETHODCALLTYPE
    GetMetadataQueryReader(IWICMetadataQueryReader** reader) noexcept override {
        if (reader != nullptr) {
            *reader = nullptr;
        }
        return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    }
    HRESULT STDMETHODCALLTYPE GetPreview(IWICBitmapSource** preview) noexcept override {
        if (preview != nullptr) {
            *preview = nullptr;
        }
        return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    }
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**,
                                               UINT* count) noexcept override {
        if (count == nullptr) {
            return E_INVALIDARG;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) noexcept override {
        if (thumbnail != nullptr) {
            *thumbnail = nullptr;
        }
        return WINCODEC_ERR_CODECNOTHUMBNAIL;
    }
    HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) noexcept override {
        if (count == nullptr) {
            return E_INVALIDARG;
        }
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** frame) noexcept override;

    // For the frame: the picture's size, and its pixels, decoded at the first call.
    HRESULT Size(UINT* width, UINT* height) noexcept {
        EnterCriticalSection(&lock_);
        // Judged by the stream, not by the size: both numbers are written in any case, and are 0
        // until a header has been accepted.
        const bool ready = stream_ != nullptr;
        *width = picture_.width;
        *height = picture_.height;
        LeaveCriticalSection(&lock_);
        return ready ? S_OK : WINCODEC_ERR_NOTINITIALIZED;
    }
    HRESULT CopyRows(const WICRect& rect, UINT stride, UINT bufferSize, BYTE* buffer) noexcept {
        EnterCriticalSection(&lock_);
        // Starts from the outcome of the earlier decode, so a picture that failed once is not
        // decoded again. S_OK with no pixels yet means that no decode has been tried.
        HRESULT result = stream_ == nullptr ? WINCODEC_ERR_NOTINITIALIZED : decoded_;
        if (SUCCEEDED(result) && picture_.pixels == nullptr) {
            // Runs with the lock held: a second thread asking meanwhile waits, then finds the
            // pixels or the stored failure instead of decoding too.
            result = decoded_ = DecodePicture(stream_, start_, &picture_);
        }
        if (SUCCEEDED(result)) {
            const uint64_t from = WicStride(picture_.width);
            const uint64_t rowBytes = uint64_t{static_cast<UINT>(rect.Width)} * 3;
            const uint64_t rows = static_cast<UINT>(rect.Height);
            // The last row needs no padding after it. For 3 rows of 5 pixels at a stride of 16,
            // that is 16 * 2 + 15 = 47 bytes. The sum is made in 64 bits, so a large stride cannot
            // wrap round to a small number, and a rectangle without rows needs nothing.
            const uint64_t needed = rows == 0 ? 0 : uint64_t{stride} * (rows - 1) + rowBytes;
            if (stride < rowBytes || bufferSize < needed) {
                result = WINCODEC_ERR_INSUFFICIENTBUFFER;
            } else {
                for (INT y = 0; y < rect.Height; ++y) {
                    // Source rows lie `from` bytes apart, the caller's `stride` bytes apart. In a
                    // picture 5 pixels wide, X = 2 and Y = 1 give 1 * 16 + 2 * 3 = 22. The
                    // rectangle must already lie inside the picture, which the frame's CopyPixels
                    // checks.
                    const uint8_t* row = picture_.pixels +
                                         (uint64_t{static_cast<UINT>(rect.Y + y)}) * from +
                                         uint64_t{static_cast<UINT>(rect.X)} * 3;
                    CopyMemory(buffer + uint64_t{stride} * static_cast<UINT>(y), row,
                               static_cast<SIZE_T>(rowBytes));
                }
            }
        }
        LeaveCriticalSection(&lock_);
        return result;
    }

  private:
    // Private, so that only Release can end the object. No lock is taken: the last reference is
    // gone, and each frame holds one.
    ~QgfDecoder() noexcept {
        if (stream_ != nullptr) {
            stream_->Release();
        }
        ReleasePicture(&picture_);
        DeleteCriticalSection(&lock_);
        CountCodecObject(false);
    }

    // A new object starts with its creator's reference; the class factory gives it back after its
    // QueryInterface.
    volatile LONG refs_ = 1;
    // Guards stream_, start_, picture_ and decoded_.
    CRITICAL_SECTION lock_;
    // Null until Initialize has succeeded, which is how Size and CopyRows tell that the decoder is
    // ready.
    IStream* stream_ = nullptr;
    ULARGE_INTEGER start_ = {};
    WicPicture picture_;
    HRESULT decoded_ = S_OK;  // the first decode's failure, which every later call returns
};

// A light view of the decoder, with no picture data of its own. Its reference keeps the decoder,
// and so the pixels, alive after the caller has released the decoder. The decoder keeps no pointer
// back, so the two do not hold each other for ever.
class QgfFrame final : public IWICBitmapFrameDecode {
  public:
    explicit QgfFrame(QgfDecoder* decoder) noexcept : decoder_(decoder) {
        decoder_->AddRef();
        CountCodecObject(true);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (object == nullptr) {
            return E_INVALIDARG;
        }
        if (iid == IID_IUnknown || iid == IID_IWICBitmapSource ||
            iid == IID_IWICBitmapFrameDecode) {
            *object = static_cast<IWICBitmapFrameDecode*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IWICBitmapSource
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) noexcept override {
        if (width == nullptr || height == nullptr) {
            return E_INVALIDARG;
        }
        return decoder_->Size(width, height);
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) noexcept override {
        if (format == nullptr) {
            return E_INVALIDARG;
        }
        *format = GUID_WICPixelFormat24bppBGR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) noexcept override {
        if (x == nullptr || y == nullptr) {
            return E_INVALIDARG;
        }
        *x = 96.0;  // the picture carries none that the viewer uses: one pixel a screen pixel
        *y = 96.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) noexcept override {
        return WINCODEC_ERR_PALETTEUNAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* asked, UINT stride, UINT bufferSize,
                                         BYTE* buffer) noexcept override {
        UINT width = 0;
        UINT height = 0;
        // Also the test that the decoder was initialized, made before the rectangle is measured
        // against the size.
        const HRESULT sized = decoder_->Size(&width, &height);
        if (FAILED(sized)) {
            return sized;
        }
        const WICRect whole = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
        const WICRect rect = asked != nullptr ? *asked : whole;
        // The order of the tests matters: X is known to be at most the width before it is
        // subtracted, so the unsigned difference cannot wrap. With a width of 100 and X = 90, a
        // Width of 10 passes and 11 is refused. Comparing this way also avoids the sum X + Width,
        // which could overflow.
        if (buffer == nullptr || rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0 ||
            static_cast<UINT>(rect.X) > width || static_cast<UINT>(rect.Width) > width - rect.X ||
            static_cast<UINT>(rect.Y) > height ||
            static_cast<UINT>(rect.Height) > height - rect.Y) {
            return E_INVALIDARG;
        }
        return decoder_->CopyRows(rect, stride, bufferSize, buffer);
    }

    // IWICBitmapFrameDecode
    HRESULT STDMETHODCALLTYPE
    GetMetadataQueryReader(IWICMetadataQueryReader** reader) noexcept override {
        if (reader != nullptr) {
            *reader = nullptr;
        }
        return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    }
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**,
                                               UINT* count) noexcept override {
        if (count == nullptr) {
            return E_INVALIDARG;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) noexcept override {
        if (thumbnail != nullptr) {
            *thumbnail = nullptr;
        }
        return WINCODEC_ERR_CODECNOTHUMBNAIL;
    }

  private:
    ~QgfFrame() noexcept {
        decoder_->Release();
        CountCodecObject(false);
    }

    volatile LONG refs_ = 1;
    QgfDecoder* decoder_;
};

// Defined here because it needs the whole of QgfFrame. Each call makes a new frame, whose first
// reference goes to the caller; all of them share the decoder's one picture.
HRESULT STDMETHODCALLTYPE QgfDecoder::GetFrame(UINT index, IWICBitmapFrameDecode** frame) noexcept {
    if (frame == nullptr) {
        return E_INVALIDARG;
    }
    *frame = nullptr;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(Size(&width, &height))) {
        return WINCODEC_ERR_NOTINITIALIZED;
    }
    if (index != 0) {
        return WINCODEC_ERR_FRAMEMISSING;
    }
    *frame = new (std::nothrow) QgfFrame(this);
    return *frame != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

IWICBitmapDecoder* NewQgfDecoder() {
    return new (std::nothrow) QgfDecoder();
}

LONG LiveCodecObjects() {
    // Swaps 0 for 0, which leaves the count as it is and returns it in one atomic read.
    return InterlockedCompareExchange(&liveObjects, 0, 0);
}

void CountCodecObject(bool made) {
    if (made) {
        InterlockedIncrement(&liveObjects);
    } else {
        InterlockedDecrement(&liveObjects);
    }
}
