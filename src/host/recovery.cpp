// Engine failures after the window is open. Not acted on yet: the watchdog's expiry, a failed
// load and a lost engine process change nothing.
#include "host/recovery.h"

#include "host/handlers.h"
#include "host/host_state.h"
#include "host/static_handler.h"

void watchdogExpired() {}

void restartEngine() {}

void reloadPage() {}

namespace {

struct NavigationCompletedHandler
    : StaticHandler<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) override {
        return S_OK;
    }
};

struct ProcessFailedHandler
    : StaticHandler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) override { return S_OK; }
};

NavigationCompletedHandler navigationCompleted;
ProcessFailedHandler processFailed;

}  // namespace

ICoreWebView2NavigationCompletedEventHandler* const navigationCompletedHandler = &navigationCompleted;
ICoreWebView2ProcessFailedEventHandler* const processFailedHandler = &processFailed;
