// Keeping the engine to its one page. Registered with every web view; not acted on yet.
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/static_handler.h"

namespace {

struct NavigationStartingHandler
    : StaticHandler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) override {
        return S_OK;
    }
};

struct NewWindowRequestedHandler
    : StaticHandler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*) override {
        return S_OK;
    }
};

struct WebMessageReceivedHandler
    : StaticHandler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) override {
        return S_OK;
    }
};

struct PermissionRequestedHandler
    : StaticHandler<ICoreWebView2PermissionRequestedEventHandler, IID_ICoreWebView2PermissionRequestedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*) override {
        return S_OK;
    }
};

struct DocumentTitleChangedHandler
    : StaticHandler<ICoreWebView2DocumentTitleChangedEventHandler, IID_ICoreWebView2DocumentTitleChangedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, IUnknown*) override { return S_OK; }
};

NavigationStartingHandler navigationStarting;
NewWindowRequestedHandler newWindowRequested;
WebMessageReceivedHandler webMessageReceived;
PermissionRequestedHandler permissionRequested;
DocumentTitleChangedHandler documentTitleChanged;

}  // namespace

ICoreWebView2NavigationStartingEventHandler* const navigationStartingHandler = &navigationStarting;
ICoreWebView2NewWindowRequestedEventHandler* const newWindowRequestedHandler = &newWindowRequested;
ICoreWebView2WebMessageReceivedEventHandler* const webMessageReceivedHandler = &webMessageReceived;
ICoreWebView2PermissionRequestedEventHandler* const permissionRequestedHandler = &permissionRequested;
ICoreWebView2DocumentTitleChangedEventHandler* const documentTitleChangedHandler = &documentTitleChanged;
