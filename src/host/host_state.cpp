/*
 * Holds the host's shared state; one function flags and posts the close, the other empties the
 * engine fields.
 */
#include "host/host_state.h"

HostState hostState;
HostEngine hostEngine;
HWND hostWindow;

void requestFallback() {
    if (hostIsEnding()) return;
    // From here on hostIsEnding is true, so a second call posts nothing.
    hostState.closing = true;
    hostState.fallbackRequested = true;
    PostMessageW(hostWindow, WM_HOST_CLOSE, 0, 0);
}

void releaseEngine() {
    if (hostEngine.controller != nullptr) {
        hostEngine.controller->Close();
        hostEngine.controller->Release();
        // Were this left set, the controller completion after a restart would drop the new
        // controller.
        hostEngine.controller = nullptr;
    }
    if (hostEngine.webView != nullptr) {
        hostEngine.webView->Release();
        hostEngine.webView = nullptr;
    }
    if (hostEngine.environment != nullptr) {
        hostEngine.environment->Release();
        hostEngine.environment = nullptr;
    }
}
