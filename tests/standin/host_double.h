#pragma once
// A small host for the stand-in runtime's self-test: it loads EmbeddedBrowserWebView.dll of the
// build, calls its export on this thread and pumps this thread's messages, and drives the engine
// the way Schemora's host does (environment, controller, web view, settings, registrations,
// Navigate; answers to requests from a table; Close and Release at the end). What it sees goes
// into `seen`, one line per observation.
#include "host/webview2.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Served {
    int status;
    std::wstring reason;
    std::wstring headers;
    std::string body;
};

// A handler object of the host: counts its references and calls `body` from Invoke.
template <class Interface, class... Args>
class Callback final : public Interface {
public:
    Callback(const IID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++references; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--references; }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        ++calls;
        return body_(args...);
    }
    long references = 1;  // the host's own
    int calls = 0;

private:
    const IID& iid_;
    std::function<HRESULT(Args...)> body_;
};

class HostDouble {
public:
    HostDouble();
    ~HostDouble();
    HostDouble(const HostDouble&) = delete;
    HostDouble& operator=(const HostDouble&) = delete;

    // Loads the library (once per process) and calls its export; false when it cannot be loaded.
    bool load();
    HRESULT create(const wchar_t* userDataFolder = L"C:\\dati\\Schemora");
    // Pumps this thread's messages until `done` holds or the time is up; gives `done()`.
    bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
    void pumpFor(DWORD ms);
    // Close and Release everything the host holds, as on window destruction.
    void shutDown();
    void writeSummary();
    void postToSelf(const std::string& note);  // a message of the host's own, seen when dispatched
    bool sawLine(const std::string& prefix) const;

    // what the host does
    std::map<std::wstring, Served> site;  // answers by URL; others are left unanswered
    std::wstring startUrl = L"https://schemora.example/editor.html#apri=apri-0001.js";
    bool freeTitles = true;
    bool releaseWebView = true;
    bool cancelNavigations = false;
    bool navigate = true;
    bool postAfterTitle = false;  // each title handler posts a message of the host's own
    COREWEBVIEW2_PERMISSION_STATE permissionState = COREWEBVIEW2_PERMISSION_STATE_ALLOW;

    // what it saw
    std::vector<std::string> seen;
    bool reentered = false;  // a handler ran inside a call of the host into the engine
    HWND window = nullptr;   // given to CreateCoreWebView2Controller; records WM_CLOSE
    int closeMessages = 0;
    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* webview = nullptr;
    CreateWebViewEnvironmentWithOptionsInternalFn createEnvironment = nullptr;

    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>
        environmentDone;
    Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>
        controllerDone;
    Callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>
        resourceRequested;
    Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>
        navigationStarting;
    Callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>
        navigationCompleted;
    Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>
        newWindowRequested;
    Callback<ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*> titleChanged;
    Callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>
        processFailed;
    Callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>
        messageReceived;
    Callback<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>
        permissionRequested;

    // Every handler's references, which the engine must have given back at the end.
    std::vector<long> handlerReferences() const;

private:
    HRESULT onEnvironment(HRESULT result, ICoreWebView2Environment* created);
    HRESULT onController(HRESULT result, ICoreWebView2Controller* created);
    HRESULT onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
    void enter() { ++depth_; }
    void leave() { --depth_; }
    // What a handler saw; a handler that runs inside a call of the host sets `reentered`.
    void note(const std::string& line);
    int depth_ = 0;  // inside a call into the engine
    HMODULE library_ = nullptr;
};

std::wstring standinRuntimePath();  // EmbeddedBrowserWebView.dll of the build
