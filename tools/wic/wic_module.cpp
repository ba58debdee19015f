// The QGF codec's DLL: what COM asks of an in-process server (its class factory, whether it
// may be unloaded) and what regsvr32 asks (to register and unregister it). Nothing is thrown
// out of it: every entry returns an HRESULT.
#include <windows.h>
// After <windows.h>, which they need.
#include <wincodec.h>

#include <new>

#include "tools/wic/wic_decoder.h"
#include "tools/wic/wic_identity.h"
#include "tools/wic/wic_registration.h"

namespace {

HMODULE module = nullptr;
volatile LONG locks = 0;

class DecoderFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (object == nullptr) {
            return E_INVALIDARG;
        }
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the life of the DLL: its count is the DLL's.
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 2; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid,
                                             void** object) noexcept override {
        if (object == nullptr) {
            return E_INVALIDARG;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        IWICBitmapDecoder* decoder = NewQgfDecoder();
        if (decoder == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = decoder->QueryInterface(iid, object);
        decoder->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override {
        if (lock) {
            InterlockedIncrement(&locks);
        } else {
            InterlockedDecrement(&locks);
        }
        return S_OK;
    }
};

DecoderFactory factory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (classId != kQgfDecoderClass) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return LiveCodecObjects() == 0 && InterlockedCompareExchange(&locks, 0, 0) == 0 ? S_OK
                                                                                    : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return E_FAIL;
    }
    try {
        return RegisterQgfCodec(path);
    } catch (...) {
        return E_OUTOFMEMORY;  // the table's texts could not be had
    }
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        return UnregisterQgfCodec();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
