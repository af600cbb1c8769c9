// The embedded browser host. So far it loads the engine's loader library and asks it for an
// installed runtime; the window and the engine itself are not there yet, so every run ends in
// the external-browser fallback.
#include "host/host.h"

#include "host/webview2.h"

#include <objbase.h>


template <typename Fn>
static Fn findExport(HMODULE library, const char* name) {
    // Through a plain function pointer type, which every function pointer converts to cleanly.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

static bool prepareEngine(const wchar_t* loaderPath) {
    HMODULE loader = LoadLibraryW(loaderPath);  // never unloaded
    if (loader == nullptr) return false;
    auto queryVersion =
        findExport<GetAvailableCoreWebView2BrowserVersionStringFn>(loader, "GetAvailableCoreWebView2BrowserVersionString");
    auto createEnvironment =
        findExport<CreateCoreWebView2EnvironmentWithOptionsFn>(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (queryVersion == nullptr || createEnvironment == nullptr) return false;
    // Without an installed runtime the loader answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
    LPWSTR version = nullptr;
    HRESULT result = queryVersion(nullptr, &version);
    if (FAILED(result) || version == nullptr) return false;
    CoTaskMemFree(version);
    return true;
}

int runBrowserHost(const wchar_t* loaderPath, const EmbeddedPage*, const HandoffScript*, const DataFolder*) {
    if (!prepareEngine(loaderPath)) return 0;
    // The engine would start here; until the host window exists the page goes to a browser.
    return 0;
}
