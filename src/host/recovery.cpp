// What the host does when the engine goes wrong after the window is up. Each engine start gets
// 30 seconds to show the page, and anything that fails before the page is up means giving up.
// Once it is up, a crashed renderer costs a reload (as often as it happens) and a dead browser
// process a fresh engine, RESTART_LIMIT times per run at most. A closing host ignores it all.
#include "host/recovery.h"

#include "host/engine.h"
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/static_handler.h"

const int32_t RESTART_LIMIT = 2;

// One arming fires at most once.
void watchdogExpired() {
    KillTimer(hostWindow, LOAD_WATCHDOG_TIMER);
    if (hostState.pageLoaded || hostIsEnding()) return;
    requestFallback();
}

void restartEngine() {
    hostState.restartPending = false;
    if (hostIsEnding()) return;
    hostState.restartCount++;
    releaseEngine();
    if (!startEngine()) requestFallback();
}

// The reloaded page is not watched: pageLoaded stays set and the watchdog is not armed. An engine
// that a posted restart is about to replace is not reloaded.
void reloadPage() {
    if (hostEngine.webView != nullptr && !hostIsEnding() && !hostState.restartPending) hostEngine.webView->Reload();
}

namespace {

// Only the navigations of an engine that has not shown the page yet matter; once one succeeds,
// the rest are left alone. An outcome or a status that cannot be read is taken as a failure.
struct NavigationCompletedHandler
    : StaticHandler<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) override {
        if (hostState.pageLoaded || hostIsEnding()) return S_OK;
        BOOL success = FALSE;
        args->get_IsSuccess(&success);
        if (success) {
            hostState.pageLoaded = true;
            KillTimer(hostWindow, LOAD_WATCHDOG_TIMER);
            return S_OK;
        }
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        args->get_WebErrorStatus(&status);
        // A cancelled navigation is not a failure: the watchdog keeps running.
        if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return S_OK;
        requestFallback();
        return S_OK;
    }
};

// The handler only decides; the restart or reload runs when the window procedure takes the
// message, after the engine's callback has returned. An engine that loses its browser process
// may report it more than once (or report its renderer too): while a restart is posted, the
// instance it replaces has nothing more to say, so one failure costs one restart.
struct ProcessFailedHandler
    : StaticHandler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) override {
        if (hostIsEnding() || hostState.restartPending) return S_OK;
        COREWEBVIEW2_PROCESS_FAILED_KIND kind = 0;
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
            if (hostState.pageLoaded && hostState.restartCount < RESTART_LIMIT) {
                if (PostMessageW(hostWindow, WM_HOST_RESTART_ENGINE, 0, 0)) hostState.restartPending = true;
            } else {
                requestFallback();
            }
        } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
            if (hostState.pageLoaded) {
                PostMessageW(hostWindow, WM_HOST_RELOAD_PAGE, 0, 0);
            } else {
                requestFallback();
            }
        }
        return S_OK;
    }
};

NavigationCompletedHandler navigationCompleted;
ProcessFailedHandler processFailed;

}  // namespace

ICoreWebView2NavigationCompletedEventHandler* const navigationCompletedHandler = &navigationCompleted;
ICoreWebView2ProcessFailedEventHandler* const processFailedHandler = &processFailed;
