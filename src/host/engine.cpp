// Engine start-up: environment, controller, web view, settings, event registrations, bounds,
// visibility, the start URL and the keyboard focus. Every step the host cannot do without ends
// in requestFallback; the same chain and the same callback objects serve every restart.
#include "host/engine.h"

#include "host/handlers.h"
#include "host/host_state.h"
#include "host/static_handler.h"
#include "host/virtual_site.h"
#include "launcher/primitives.h"
#include "workspace/datafolder.h"

template <typename Fn>
static Fn findExport(HMODULE library, const char* name) {
    // Through a plain function pointer type, which every function pointer converts to cleanly.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool prepareEngine(const wchar_t* loaderPath, const EmbeddedPage* page, const HandoffScript* script,
                   const DataFolder* folder) {
    // Never unloaded. The loader imports system libraries only, so only the system folder is
    // searched for them: its own folder lies in the user's data folder.
    HMODULE loader = LoadLibraryExW(loaderPath, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loader == nullptr) return false;
    auto queryVersion = findExport<GetAvailableCoreWebView2BrowserVersionStringFn>(
        loader, "GetAvailableCoreWebView2BrowserVersionString");
    hostEngine.createEnvironment =
        findExport<CreateCoreWebView2EnvironmentWithOptionsFn>(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (queryVersion == nullptr || hostEngine.createEnvironment == nullptr) return false;
    // Without an installed runtime the loader answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
    LPWSTR version = nullptr;
    if (FAILED(queryVersion(nullptr, &version)) || version == nullptr) return false;
    CoTaskMemFree(version);
    // The engine creates the folder itself.
    if (!joinWide(hostEngine.userDataFolder, USER_DATA_FOLDER_CAPACITY, folder->path, L"\\WebView2")) return false;
    if (!joinWide(virtualSite.startUrl, START_URL_CAPACITY, VIRTUAL_ORIGIN, L"index.html")) return false;
    prepareVirtualSite(page, script);
    return true;
}

bool startEngine() {
    hostState.pageLoaded = false;
    SetTimer(hostWindow, LOAD_WATCHDOG_TIMER, LOAD_WATCHDOG_MS, nullptr);
    return SUCCEEDED(
        hostEngine.createEnvironment(nullptr, hostEngine.userDataFolder, nullptr, environmentCompletedHandler));
}

// A later settings interface, or null when the runtime is older than it.
template <typename Later>
static Later* laterSettings(ICoreWebView2Settings* settings, const IID& iid) {
    Later* later = nullptr;
    if (FAILED(settings->QueryInterface(iid, (void**)&later))) return nullptr;
    return later;
}

// Every switch off; what a runtime does not offer keeps the engine's default.
static void applySettings(ICoreWebView2* webView) {
    ICoreWebView2Settings* settings = nullptr;
    if (FAILED(webView->get_Settings(&settings)) || settings == nullptr) {
        if (settings != nullptr) settings->Release();
        return;
    }
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    if (auto* settings3 = laterSettings<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3)) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        settings3->Release();
    }
    if (auto* settings4 = laterSettings<ICoreWebView2Settings4>(settings, IID_ICoreWebView2Settings4)) {
        settings4->put_IsGeneralAutofillEnabled(FALSE);
        settings4->put_IsPasswordAutosaveEnabled(FALSE);
        settings4->Release();
    }
    if (auto* settings5 = laterSettings<ICoreWebView2Settings5>(settings, IID_ICoreWebView2Settings5)) {
        settings5->put_IsPinchZoomEnabled(FALSE);
        settings5->Release();
    }
    if (auto* settings6 = laterSettings<ICoreWebView2Settings6>(settings, IID_ICoreWebView2Settings6)) {
        settings6->put_IsSwipeNavigationEnabled(FALSE);
        settings6->Release();
    }
    settings->Release();
}

// The first five registrations are needed; the host runs without any of the last four. Tokens
// are not kept: the registrations end with the web view.
static bool registerHandlers(ICoreWebView2* webView) {
    EventToken token;
    if (FAILED(webView->add_WebResourceRequested(webResourceRequestedHandler, &token))) return false;
    if (FAILED(webView->AddWebResourceRequestedFilter(VIRTUAL_ORIGIN L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL))) {
        return false;
    }
    if (FAILED(webView->add_NavigationStarting(navigationStartingHandler, &token))) return false;
    if (FAILED(webView->add_NavigationCompleted(navigationCompletedHandler, &token))) return false;
    if (FAILED(webView->add_NewWindowRequested(newWindowRequestedHandler, &token))) return false;
    webView->add_DocumentTitleChanged(documentTitleChangedHandler, &token);
    webView->add_ProcessFailed(processFailedHandler, &token);
    webView->add_WebMessageReceived(webMessageReceivedHandler, &token);
    webView->add_PermissionRequested(permissionRequestedHandler, &token);
    return true;
}

namespace {

struct EnvironmentCompletedHandler
    : StaticHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* created) override {
        // The environment is only lent: nothing is kept when the host is ending.
        if (hostIsEnding()) return S_OK;
        if (FAILED(errorCode) || created == nullptr) {
            requestFallback();
            return S_OK;
        }
        if (hostEngine.environment != nullptr) hostEngine.environment->Release();
        hostEngine.environment = created;
        created->AddRef();
        if (FAILED(created->CreateCoreWebView2Controller(hostWindow, controllerCompletedHandler))) requestFallback();
        return S_OK;
    }
};

struct ControllerCompletedHandler
    : StaticHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* created) override {
        if (hostIsEnding()) return S_OK;
        // A second completion of the same engine start (after a repeated environment) is dropped,
        // whether it brings a controller or a failure: the first controller keeps the page.
        if (hostEngine.controller != nullptr) return S_OK;
        if (FAILED(errorCode) || created == nullptr) {
            requestFallback();
            return S_OK;
        }
        hostEngine.controller = created;
        created->AddRef();
        if (FAILED(created->get_CoreWebView2(&hostEngine.webView)) || hostEngine.webView == nullptr) {
            requestFallback();
            return S_OK;
        }
        ICoreWebView2* webView = hostEngine.webView;
        applySettings(webView);
        if (!registerHandlers(webView)) {
            requestFallback();
            return S_OK;
        }
        RECT bounds = {};
        GetClientRect(hostWindow, &bounds);
        created->put_Bounds(bounds);
        created->put_IsVisible(TRUE);
        if (FAILED(webView->Navigate(virtualSite.startUrl))) {
            requestFallback();
            return S_OK;
        }
        // Otherwise the focus moves in when the window next gets WM_SETFOCUS.
        if (GetForegroundWindow() == hostWindow) created->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return S_OK;
    }
};

EnvironmentCompletedHandler environmentCompleted;
ControllerCompletedHandler controllerCompleted;

}  // namespace

ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* const environmentCompletedHandler = &environmentCompleted;
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* const controllerCompletedHandler = &controllerCompleted;
