#pragma once
// Engine callbacks are static objects that hold nothing but their vtable and live as long as the
// process: references are not counted, and QueryInterface answers IUnknown and the object's own
// interface only.
#include "host/webview2.h"

template <class Interface, const IID& OWN_IID>
struct StaticHandler : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, OWN_IID)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};
