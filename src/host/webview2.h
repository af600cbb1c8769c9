#pragma once
// The parts of the WebView2 binary interface that the host uses, declared from the published
// slot orders and IDs. Loader exports are extern "C" __stdcall and undecorated on x64.
#include <windows.h>

struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

typedef HRESULT(STDMETHODCALLTYPE* GetAvailableCoreWebView2BrowserVersionStringFn)(PCWSTR browserExecutableFolder,
                                                                                   LPWSTR* versionInfo);
typedef HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2EnvironmentWithOptionsFn)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
