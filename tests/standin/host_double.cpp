/*
 * Hosts a WebView2 runtime library by calling its exported entry point directly, and records each
 * callback as a text line in seen, in order of arrival. The flow is load, create, then pumping
 * messages: the environment callback asks for a controller, and the controller callback fetches
 * the web view, applies settings, registers the event handlers and starts navigation. Calls into
 * the engine that could call back too early are bracketed by enter and leave, and note raises
 * reentered when a callback arrives while depth_ is above zero. shutDown gives the held references
 * back.
 */
#include "host_double.h"

#include "harness.h"

#include <objbase.h>
#include <shlwapi.h>
#include <stdio.h>

namespace {

const UINT HOST_NOTE = WM_APP + 7;

std::string hex(HRESULT result) {
    char text[16];
    // Padded to eight digits so that lines compare as plain text: S_OK reads 0x00000000 and
    // E_NOINTERFACE 0x80004002.
    snprintf(text, sizeof text, "0x%08lx", (unsigned long)result);
    return text;
}

// Takes a string the engine handed out: its text, freed unless `keep`.
std::string taken(LPWSTR text, bool keep = false) {
    // The text is copied before the free below. A null pointer becomes the word null, so it stays
    // visible in a recorded line.
    std::string result = text == nullptr ? std::string("null") : utf8(text);
    if (!keep) CoTaskMemFree(text);
    return result;
}

// The options object a loader passes: the target version only, as the project's loader does.
class Options final : public ICoreWebView2EnvironmentOptions {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Hands out the pointer without counting, which works only because AddRef and Release are
        // constants and the one instance has static storage.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: no Release can delete the object, and the numbers say nothing about how many
    // references the engine holds.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        // The size in bytes includes the terminator: 13 characters plus one, at two bytes each,
        // make 28. The getter returns a fresh CoTaskMemAlloc copy because the receiver frees it,
        // which it could not do with this static array.
        static const wchar_t VERSION[] = L"146.0.3856.49";
        *value = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof VERSION));
        memcpy(*value, VERSION, sizeof VERSION);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

private:
    // An unset option is a success with a null string, not an error, so the engine can tell it
    // from a getter that failed.
    static HRESULT none(LPWSTR* value) {
        *value = nullptr;
        return S_OK;
    }
};

// Shared by all HostDouble objects and alive until the process ends, so the engine may keep the
// pointer after create returns.
Options options;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until the constructor stores the pointer, so messages sent while the window is being
    // created fall through to DefWindowProcW.
    HostDouble* host = reinterpret_cast<HostDouble*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host != nullptr && message == WM_CLOSE) {
        ++host->closeMessages;
        host->seen.push_back("WM_CLOSE");
        // Returning here keeps DefWindowProcW from destroying the window. A close request is only
        // counted, and the window lives on until the destructor.
        return 0;
    }
    if (host != nullptr && message == HOST_NOTE) {
        // The message owns a heap string made by postToSelf, and this is where it is freed. The
        // line goes straight into seen, so a host message never raises reentered.
        std::string* note = reinterpret_cast<std::string*>(lParam);
        host->seen.push_back("host-message " + *note);
        delete note;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::wstring standinRuntimePath() {
    return standinRuntimeFolder() + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

// The handlers are members whose lambdas capture this, so the object must stay at its address for
// as long as the engine can call them.
HostDouble::HostDouble()
    : environmentDone(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [this](HRESULT result, ICoreWebView2Environment* created) { return onEnvironment(result, created); }),
      controllerDone(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [this](HRESULT result, ICoreWebView2Controller* created) { return onController(result, created); }),
      resourceRequested(IID_ICoreWebView2WebResourceRequestedEventHandler,
                        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                            return onResourceRequested(args);
                        }),
      navigationStarting(IID_ICoreWebView2NavigationStartingEventHandler,
                         [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                             LPWSTR uri = nullptr;
                             BOOL user = FALSE;
                             args->get_Uri(&uri);
                             args->get_IsUserInitiated(&user);
                             note("navigation-starting " + taken(uri) + " user=" + std::to_string(user));
                             if (cancelNavigations) args->put_Cancel(TRUE);
                             return S_OK;
                         }),
      navigationCompleted(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
              BOOL success = FALSE;
              // Starts at -1 so that a getter that leaves the status alone can be seen in the
              // recorded line.
              COREWEBVIEW2_WEB_ERROR_STATUS status = -1;
              args->get_IsSuccess(&success);
              args->get_WebErrorStatus(&status);
              note("navigation-completed success=" + std::to_string(success) + " status=" + std::to_string(status));
              return S_OK;
          }),
      newWindowRequested(IID_ICoreWebView2NewWindowRequestedEventHandler,
                         [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                             LPWSTR uri = nullptr;
                             BOOL user = FALSE;
                             args->get_Uri(&uri);
                             args->get_IsUserInitiated(&user);
                             // Marking the request handled stops WebView2 from opening a window of
                             // its own. The request is then only recorded.
                             args->put_Handled(TRUE);
                             note("new-window " + taken(uri) + " user=" + std::to_string(user));
                             return S_OK;
                         }),
      titleChanged(IID_ICoreWebView2DocumentTitleChangedEventHandler,
                   [this](ICoreWebView2* sender, IUnknown*) {
                       LPWSTR title = nullptr;
                       HRESULT result = sender->get_DocumentTitle(&title);
                       // With freeTitles off the string is deliberately left allocated, while its
                       // text is still recorded.
                       note("title " + hex(result) + " " + taken(title, !freeTitles));
                       // seen.back() is the title line just noted, so the posted text reads "after
                       // title ..." and shows up later as "host-message after title ...". Its
                       // place in seen tells which engine events came before the host's own queued
                       // message.
                       if (postAfterTitle) postToSelf("after " + seen.back());
                       return S_OK;
                   }),
      processFailed(IID_ICoreWebView2ProcessFailedEventHandler,
                    [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                        COREWEBVIEW2_PROCESS_FAILED_KIND kind = -1;
                        args->get_ProcessFailedKind(&kind);
                        note("process-failed " + std::to_string(kind));
                        return S_OK;
                    }),
      messageReceived(IID_ICoreWebView2WebMessageReceivedEventHandler,
                      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                          LPWSTR source = nullptr;
                          LPWSTR message = nullptr;
                          args->get_Source(&source);
                          // The call fails for a web message that is not a string. The line then
                          // carries the failure code and the word null.
                          HRESULT result = args->TryGetWebMessageAsString(&message);
                          note("message " + hex(result) + " " + taken(message) + " from " + taken(source));
                          return S_OK;
                      }),
      permissionRequested(IID_ICoreWebView2PermissionRequestedEventHandler,
                          [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                              LPWSTR uri = nullptr;
                              COREWEBVIEW2_PERMISSION_KIND kind = -1;
                              args->get_Uri(&uri);
                              args->get_PermissionKind(&kind);
                              args->put_State(permissionState);
                              note("permission " + std::to_string(kind) + " " + taken(uri));
                              return S_OK;
                          }) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SchemoraHostDouble";
    // For a second HostDouble in the same process this fails because the name is taken, and the
    // window below simply uses the class registered first.
    RegisterClassW(&windowClass);
    // A message-only window is never shown and gets no broadcasts, but it can receive posted
    // messages and serve as the controller's parent handle.
    window = CreateWindowExW(0, L"SchemoraHostDouble", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HostDouble::~HostDouble() {
    // Windows lets only the thread that created a window destroy it, so the object must be
    // destroyed on the thread that built it.
    DestroyWindow(window);
}

// Must succeed before create or writeSummary, which use the function pointer and the module handle
// without checking them.
bool HostDouble::load() {
    library_ = LoadLibraryW(standinRuntimePath().c_str());
    if (library_ == nullptr) return false;
    createEnvironment = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "CreateWebViewEnvironmentWithOptionsInternal")));
    return createEnvironment != nullptr;
}

HRESULT HostDouble::create(const wchar_t* userDataFolder) {
    enter();
    // The result covers only the start of the work; the environment itself arrives through
    // environmentDone. A callback made before this call returns is recorded as reentrant.
    HRESULT result = createEnvironment(true, 1, userDataFolder, &options, &environmentDone);
    leave();
    return result;
}

bool HostDouble::pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            // Checked after each dispatched message, so pumping stops at the first one that meets
            // the condition and leaves the rest queued for the next call.
            if (done()) return true;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32. The limit is tested only once the queue is empty, and the condition gets one
        // last chance.
        if (GetTickCount() - start > timeoutMs) return done();
        // Wakes for new messages, and after 10 ms at the latest, so conditions that change without
        // a message are noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void HostDouble::pumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    // The extra second keeps the timeout from firing first, so the elapsed time itself ends the
    // wait.
    pumpUntil([start, ms] { return GetTickCount() - start >= ms; }, ms + 1000);
}

void HostDouble::shutDown() {
    if (controller != nullptr) {
        // Close comes before Release because it shuts the browser view down even if other
        // references to the controller remain. Each pointer is cleared afterwards, so a second
        // shutDown does nothing.
        controller->Close();
        controller->Release();
        controller = nullptr;
    }
    // With releaseWebView off the reference is dropped without a Release, leaving the web view's
    // count one higher.
    if (webview != nullptr && releaseWebView) webview->Release();
    webview = nullptr;
    if (environment != nullptr) environment->Release();
    environment = nullptr;
}

void HostDouble::writeSummary() {
    typedef void(STDMETHODCALLTYPE * SummaryFn)();
    SummaryFn summary =
        reinterpret_cast<SummaryFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "WriteJournalSummary")));
    // The export is optional; a library without it is passed over silently.
    if (summary != nullptr) summary();
}

void HostDouble::postToSelf(const std::string& text) {
    // Ownership of the string passes to the posted message. Nothing is recorded until the queue is
    // pumped and hostWindowProc reads and deletes it.
    PostMessageW(window, HOST_NOTE, 0, reinterpret_cast<LPARAM>(new std::string(text)));
}

bool HostDouble::sawLine(const std::string& prefix) const {
    // Only the start of a line has to match, so "title" finds "title 0x00000000 ..." whatever the
    // title was.
    for (const std::string& line : seen)
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::vector<long> HostDouble::handlerReferences() const {
    // Callers read these counts by position, so the order is part of the contract.
    return {environmentDone.references,    controllerDone.references,      resourceRequested.references,
            navigationStarting.references, navigationCompleted.references, newWindowRequested.references,
            titleChanged.references,       processFailed.references,       messageReceived.references,
            permissionRequested.references};
}

void HostDouble::note(const std::string& line) {
    // The flag is never lowered here: one early callback marks the whole run. Code that runs
    // between enter and leave must write to seen directly, or it would raise the flag itself.
    if (depth_ > 0) reentered = true;
    seen.push_back(line);
}

HRESULT HostDouble::onEnvironment(HRESULT result, ICoreWebView2Environment* created) {
    note("environment " + hex(result) + (created != nullptr ? " object" : " null"));
    // A failed or repeated callback is recorded but changes nothing, so the first environment is
    // kept and no second controller is asked for.
    if (FAILED(result) || created == nullptr || environment != nullptr) return S_OK;
    environment = created;
    // The callback's pointer is only lent for the length of the call, so keeping it takes a
    // reference, which shutDown releases.
    environment->AddRef();
    enter();
    HRESULT asked = environment->CreateCoreWebView2Controller(window, &controllerDone);
    leave();
    // Noted after leave, since noting it inside the bracket would count as a reentrant callback.
    note("CreateCoreWebView2Controller " + hex(asked));
    return S_OK;
}

HRESULT HostDouble::onController(HRESULT result, ICoreWebView2Controller* created) {
    note("controller " + hex(result) + (created != nullptr ? " object" : " null"));
    if (FAILED(result) || created == nullptr || controller != nullptr) return S_OK;
    controller = created;
    controller->AddRef();
    enter();
    // The getter hands over a reference of its own, so no AddRef follows here, unlike for the
    // controller above.
    HRESULT got = controller->get_CoreWebView2(&webview);
    seen.push_back("get_CoreWebView2 " + hex(got) + (webview != nullptr ? " object" : " null"));
    if (webview == nullptr) {
        // The early return must undo enter as well, or depth_ would stay raised and all later
        // events would look reentrant.
        leave();
        return S_OK;
    }
    ICoreWebView2Settings* settings = nullptr;
    if (SUCCEEDED(webview->get_Settings(&settings)) && settings != nullptr) {
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        ICoreWebView2Settings3* settings3 = nullptr;
        // Later settings interfaces are optional: an engine that refuses one just keeps its
        // defaults for that feature.
        if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(&settings3)))) {
            settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
            settings3->Release();
        }
        ICoreWebView2Settings6* settings6 = nullptr;
        if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings6, reinterpret_cast<void**>(&settings6)))) {
            settings6->put_IsSwipeNavigationEnabled(FALSE);
            settings6->Release();
        }
        settings->Release();
    } else {
        seen.push_back("no settings");
    }
    // One token serves all registrations and is overwritten each time, which is enough because no
    // handler is ever removed.
    EventToken token;
    // Combining with or leaves zero only if every call returned S_OK, and any failure keeps the
    // top bit set. Several failures blend into a code that belongs to none of them: 0x80004001 and
    // 0x80070057 give 0x80074057.
    HRESULT registered = webview->add_WebResourceRequested(&resourceRequested, &token);
    // WebResourceRequested fires only for addresses that match a filter, so without this line the
    // handler above would never run.
    registered |= webview->AddWebResourceRequestedFilter(L"https://schemora.example/*", 0);
    registered |= webview->add_NavigationStarting(&navigationStarting, &token);
    registered |= webview->add_NavigationCompleted(&navigationCompleted, &token);
    registered |= webview->add_NewWindowRequested(&newWindowRequested, &token);
    registered |= webview->add_DocumentTitleChanged(&titleChanged, &token);
    registered |= webview->add_ProcessFailed(&processFailed, &token);
    registered |= webview->add_WebMessageReceived(&messageReceived, &token);
    registered |= webview->add_PermissionRequested(&permissionRequested, &token);
    seen.push_back("registered " + hex(registered));
    RECT bounds = {0, 0, 800, 600};
    controller->put_Bounds(bounds);
    controller->put_IsVisible(TRUE);
    // Comes last so that handlers, filter and settings are in place for the first page. It is
    // still inside the bracket, so an event raised before Navigate returns counts as reentrant.
    if (navigate) seen.push_back("Navigate " + hex(webview->Navigate(startUrl.c_str())));
    leave();
    return S_OK;
}

HRESULT HostDouble::onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    args->get_Request(&request);
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    // Copied so that the engine's string can be freed at once, with a null address treated as
    // empty.
    std::wstring url = uri != nullptr ? uri : L"";
    CoTaskMemFree(uri);
    request->Release();
    note("request " + utf8(url));
    auto found = site.find(url);
    // The lookup needs the exact address, query included. An address not in site gets no response
    // here, so the engine carries on with the request by itself.
    if (found == site.end()) return S_OK;
    const Served& served = found->second;
    // SHCreateMemStream copies the bytes, so the response does not depend on the entry in site
    // staying unchanged.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(served.body.data()), (UINT)served.body.size());
    ICoreWebView2WebResourceResponse* response = nullptr;
    enter();
    HRESULT made = environment->CreateWebResourceResponse(stream, served.status, served.reason.c_str(),
                                                          served.headers.c_str(), &response);
    if (SUCCEEDED(made)) args->put_Response(response);
    leave();
    // The event arguments hold their own reference once put_Response has taken the response, so
    // this one is given back. The pointer is null when creation failed.
    if (response != nullptr) response->Release();
    if (stream != nullptr) stream->Release();
    return S_OK;
}
