// Keeping the engine to its one page: top-level navigation stays on the private origin, the
// engine never opens a window of its own, and outside links the user asked for, or the page
// asked for by message, go to the system. Every string the engine hands out is freed on every
// path.
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/link_vetting.h"
#include "host/static_handler.h"
#include "host/virtual_site.h"
#include "launcher/primitives.h"

#include <stdlib.h>

// Hands a copy of an accepted link to the window procedure, which opens it and frees the copy.
// A link that is refused, or that cannot be copied or posted, simply does nothing.
static void openExternalLink(const wchar_t* link) {
    if (hostState.windowDestroyed) return;  // nobody would open it, or free it
    uint64_t count = 0;
    if (!isOpenableLink(link, &count)) return;
    wchar_t* copy = (wchar_t*)malloc((size_t)(count + 1) * sizeof(wchar_t));
    if (copy == nullptr) return;
    copyBytes(copy, link, (count + 1) * sizeof(wchar_t));
    if (!PostMessageW(hostWindow, WM_HOST_OPEN_LINK, 0, (LPARAM)copy)) free(copy);
}

namespace {

// A navigation whose target cannot be read is cancelled; one onto the origin proceeds, whatever
// else it is (a redirect, a reload).
struct NavigationStartingHandler
    : StaticHandler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) override {
        LPWSTR url = nullptr;
        if (FAILED(args->get_Uri(&url)) || url == nullptr) {
            CoTaskMemFree(url);
            args->put_Cancel(TRUE);
            return S_OK;
        }
        if (!startsWithFolded(url, VIRTUAL_ORIGIN)) {
            args->put_Cancel(TRUE);
            BOOL userInitiated = FALSE;
            if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
            if (userInitiated) openExternalLink(url);
        }
        CoTaskMemFree(url);
        return S_OK;
    }
};

// No new window is ever supplied, so the engine opens none; a user's request, even onto the
// origin itself, is treated like a link.
struct NewWindowRequestedHandler
    : StaticHandler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) override {
        args->put_Handled(TRUE);
        BOOL userInitiated = FALSE;
        if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
        LPWSTR url = nullptr;
        if (SUCCEEDED(args->get_Uri(&url)) && url != nullptr && userInitiated) openExternalLink(url);
        CoTaskMemFree(url);
        return S_OK;
    }
};

// The page asks for a link with the string message "apri:" + link.
struct WebMessageReceivedHandler
    : StaticHandler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) override {
        LPWSTR source = nullptr;
        bool fromOrigin = SUCCEEDED(args->get_Source(&source)) && source != nullptr &&
                          startsWithFolded(source, VIRTUAL_ORIGIN);
        CoTaskMemFree(source);
        if (!fromOrigin) return S_OK;
        LPWSTR text = nullptr;
        if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text != nullptr && startsWithFolded(text, L"apri:")) {
            openExternalLink(text + 5);
        }
        CoTaskMemFree(text);
        return S_OK;
    }
};

NavigationStartingHandler navigationStarting;
NewWindowRequestedHandler newWindowRequested;
WebMessageReceivedHandler webMessageReceived;

}  // namespace

ICoreWebView2NavigationStartingEventHandler* const navigationStartingHandler = &navigationStarting;
ICoreWebView2NewWindowRequestedEventHandler* const newWindowRequestedHandler = &newWindowRequested;
ICoreWebView2WebMessageReceivedEventHandler* const webMessageReceivedHandler = &webMessageReceived;
