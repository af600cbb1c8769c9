// Stand-in for Microsoft's WebView2Loader.dll with the loader's two exports. This build answers
// like a machine without an installed runtime. Test builds fault when asked for the runtime, to
// exercise the launcher's crash guard:
//   STANDIN_FAULT_ON_RUNTIME_QUERY     an access violation on the calling thread;
//   STANDIN_OVERFLOW_ON_RUNTIME_QUERY  a stack overflow on the calling thread;
//   STANDIN_FAULT_ON_ENGINE_THREAD     an access violation on a thread of its own, while the call
//                                      itself returns normally once the fault's fallback shows a
//                                      message box (or after ten seconds).
//   STANDIN_LOAD_BY_NAME               asked for the runtime, loads "planted-probe.dll" by its bare
//                                      name, as the process's default search finds it (or not).
//   STANDIN_IMPORTS_PLANTED            imports planted-probe.dll, which no system folder holds: it
//                                      loads only where its own folder is searched.
#include <windows.h>
#include <objbase.h>

#ifdef STANDIN_OVERFLOW_ON_RUNTIME_QUERY
// Each call keeps a page of its own stack alive until the guard page is hit.
static int overflowStack(volatile unsigned char* caller) {
    volatile unsigned char frame[4096];
    frame[0] = caller != nullptr ? caller[0] : 1;
    return overflowStack(frame) + frame[0];
}
#endif

#ifdef STANDIN_FAULT_ON_ENGINE_THREAD
static DWORD WINAPI faultingEngineThread(void*) {
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}

static BOOL CALLBACK findOwnMessageBox(HWND window, LPARAM found) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == GetCurrentProcessId() && lstrcmpW(className, L"#32770") == 0) *(bool*)found = true;
    return TRUE;
}

static void faultOnAnotherThreadAndReturn() {
    HANDLE thread = CreateThread(nullptr, 0, faultingEngineThread, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
    bool found = false;
    for (int waited = 0; waited < 10000 && !found; waited++) {
        Sleep(1);
        EnumWindows(findOwnMessageBox, (LPARAM)&found);
    }
}
#endif

#ifdef STANDIN_IMPORTS_PLANTED
extern "C" __declspec(dllimport) int PlantedProbeMark();
#endif

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
#ifdef STANDIN_IMPORTS_PLANTED
    PlantedProbeMark();
#endif
#ifdef STANDIN_FAULT_ON_RUNTIME_QUERY
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
#ifdef STANDIN_OVERFLOW_ON_RUNTIME_QUERY
    overflowStack(nullptr);
#endif
#ifdef STANDIN_FAULT_ON_ENGINE_THREAD
    faultOnAnotherThreadAndReturn();
#endif
#ifdef STANDIN_LOAD_BY_NAME
    LoadLibraryW(L"planted-probe.dll");
#endif
    if (versionInfo != nullptr) *versionInfo = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, IUnknown*, IUnknown*) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
