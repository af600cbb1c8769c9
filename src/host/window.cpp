// The host window, its class and its message loop. Engine callbacks only post one of the host's
// messages; destroying the window or restarting the engine happens here, in the window
// procedure, once the callback has returned.
#include "host/host.h"

#include "host/engine.h"
#include "host/host_state.h"
#include "host/recovery.h"
#include "host/window.h"

#include <objbase.h>
#include <shellapi.h>
#include <stdlib.h>

static const wchar_t* const WINDOW_CLASS = L"Schemora.Finestra";

// Links still queued for the window when it goes would never reach it: the system drops a
// destroyed window's messages, and their buffers with them.
static void discardQueuedLinks(HWND window) {
    MSG queued;
    while (PeekMessageW(&queued, window, WM_HOST_OPEN_LINK, WM_HOST_OPEN_LINK, PM_REMOVE | PM_NOYIELD)) {
        free((void*)queued.lParam);
    }
}

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        // First, so that whatever runs from here on (the engine's teardown included) starts nothing.
        hostState.windowDestroyed = true;
        KillTimer(window, LOAD_WATCHDOG_TIMER);
        releaseEngine();
        discardQueuedLinks(window);
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        if (hostEngine.controller != nullptr) hostEngine.controller->NotifyParentWindowPositionChanged();
        return 0;
    case WM_SIZE:
        if (hostEngine.controller != nullptr) {
            RECT bounds = {};
            GetClientRect(window, &bounds);
            hostEngine.controller->put_Bounds(bounds);
        }
        return 0;
    case WM_SETFOCUS:
        if (hostEngine.controller != nullptr) {
            hostEngine.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        }
        return 0;
    case WM_TIMER:
        if (wParam == LOAD_WATCHDOG_TIMER) watchdogExpired();
        return 0;
    case WM_DPICHANGED: {
        const RECT* suggested = (const RECT*)lParam;
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_HOST_CLOSE:
        KillTimer(window, LOAD_WATCHDOG_TIMER);
        DestroyWindow(window);
        return 0;
    case WM_HOST_OPEN_LINK:
        ShellExecuteW(window, L"open", (const wchar_t*)lParam, nullptr, nullptr, SW_SHOWNORMAL);
        free((void*)lParam);
        return 0;
    case WM_HOST_RESTART_ENGINE:
        restartEngine();
        return 0;
    case WM_HOST_RELOAD_PAGE:
        reloadPage();
        return 0;
    default:
        // WM_CLOSE included: the window closes at once, with no question asked.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool registerHostWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = WINDOW_CLASS;
    return RegisterClassExW(&windowClass) != 0;
}

HWND createHostWindow(HINSTANCE instance) {
    return CreateWindowExW(0, WINDOW_CLASS, L"Schemora", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
}

void showHostWindow(HWND window) {
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
}

// Nothing is torn down afterwards: the launcher ends the process, or runs the fallback, next.
int runBrowserHost(const wchar_t* loaderPath, const EmbeddedPage* page, const HandoffScript* script,
                   const DataFolder* folder) {
    if (!prepareEngine(loaderPath, page, script, folder)) return 0;
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return 0;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerHostWindowClass(instance)) return 0;
    hostWindow = createHostWindow(instance);
    if (hostWindow == nullptr) return 0;
    // The window shows its empty background before the engine exists.
    showHostWindow(hostWindow);
    if (!startEngine()) requestFallback();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return hostState.fallbackRequested ? 0 : 1;
}
