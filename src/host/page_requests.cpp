// The page's two other requests of the host: permission to start several downloads in a row,
// granted to the origin alone, and its title, which becomes the window's. Every string the engine
// hands out is freed on every path.
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/link_vetting.h"
#include "host/static_handler.h"
#include "host/virtual_site.h"

namespace {

// Only several automatic downloads from the origin are allowed; every other request keeps the
// engine's own handling.
struct PermissionRequestedHandler
    : StaticHandler<ICoreWebView2PermissionRequestedEventHandler, IID_ICoreWebView2PermissionRequestedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) override {
        COREWEBVIEW2_PERMISSION_KIND kind = 0;
        if (FAILED(args->get_PermissionKind(&kind)) || kind != COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS) {
            return S_OK;
        }
        LPWSTR url = nullptr;
        if (SUCCEEDED(args->get_Uri(&url)) && url != nullptr && startsWithFolded(url, VIRTUAL_ORIGIN)) {
            args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
        }
        CoTaskMemFree(url);
        return S_OK;
    }
};

// The window keeps its title while the page has none.
struct DocumentTitleChangedHandler
    : StaticHandler<ICoreWebView2DocumentTitleChangedEventHandler, IID_ICoreWebView2DocumentTitleChangedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown*) override {
        LPWSTR title = nullptr;
        if (sender != nullptr && SUCCEEDED(sender->get_DocumentTitle(&title)) && title != nullptr && title[0] != 0 &&
            !hostState.windowDestroyed) {  // a gone window's handle may name another window by now
            SetWindowTextW(hostWindow, title);
        }
        CoTaskMemFree(title);
        return S_OK;
    }
};

PermissionRequestedHandler permissionRequested;
DocumentTitleChangedHandler documentTitleChanged;

}  // namespace

ICoreWebView2PermissionRequestedEventHandler* const permissionRequestedHandler = &permissionRequested;
ICoreWebView2DocumentTitleChangedEventHandler* const documentTitleChangedHandler = &documentTitleChanged;
