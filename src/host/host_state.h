#pragma once
// What every part of the host shares: its flags, the engine objects it holds, its window, the
// messages through which engine callbacks hand work to the window procedure, and the two ways
// the host ends or tears down the engine.
#include "host/webview2.h"

#include <stdint.h>

// Starts all zero; only the main thread ever writes it.
struct HostState {
    bool closing;            // set with fallbackRequested, never cleared
    bool fallbackRequested;  // read once by runBrowserHost, after the message loop
    bool pageLoaded;         // the current engine instance completed a navigation
    bool restartPending;     // a restart is posted and not yet carried out
    bool windowDestroyed;    // WM_DESTROY has run; set once, never cleared
    int32_t restartCount;    // engine restarts made in this process
};

const uint32_t USER_DATA_FOLDER_CAPACITY = 2048;

// One reference in each object field, given up only by releaseEngine.
struct HostEngine {
    CreateCoreWebView2EnvironmentWithOptionsFn createEnvironment;
    wchar_t userDataFolder[USER_DATA_FOLDER_CAPACITY];  // DataFolder + "\WebView2"
    ICoreWebView2Environment* environment;
    ICoreWebView2Controller* controller;
    ICoreWebView2* webView;
};

extern HostState hostState;

// Once the host is closing, or its window is gone, callbacks keep nothing and post nothing: a
// completion or an event queued behind the user's close must not bring the fallback back.
inline bool hostIsEnding() {
    return hostState.closing || hostState.windowDestroyed;
}
extern HostEngine hostEngine;
extern HWND hostWindow;  // stored once when the window is created

//--- messages posted to hostWindow, never sent
const UINT WM_HOST_CLOSE = WM_APP + 1;
const UINT WM_HOST_OPEN_LINK = WM_APP + 2;  // lParam: a malloc'd UTF-16 link, owned by the receiver
const UINT WM_HOST_RESTART_ENGINE = WM_APP + 3;
const UINT WM_HOST_RELOAD_PAGE = WM_APP + 4;

// Armed at every engine start; stopped by the first successful navigation of that engine.
const UINT_PTR LOAD_WATCHDOG_TIMER = 1;
const UINT LOAD_WATCHDOG_MS = 30000;

// The first call of the process closes the window so that the fallback follows; later ones, and
// any call once the window is gone, do nothing.
void requestFallback();
// Closes and lets go of the controller, the web view and the environment, each when held.
void releaseEngine();
