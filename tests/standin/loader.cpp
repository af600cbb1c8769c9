// Stand-in for Microsoft's WebView2Loader.dll with the loader's two exports. This build answers
// like a machine without an installed runtime; built with STANDIN_FAULT_ON_RUNTIME_QUERY it
// faults when asked for the runtime, to exercise the launcher's crash guard.
#include <windows.h>
#include <objbase.h>

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
#ifdef STANDIN_FAULT_ON_RUNTIME_QUERY
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
    if (versionInfo != nullptr) *versionInfo = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, IUnknown*, IUnknown*) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
