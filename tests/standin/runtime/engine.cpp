// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for the tests: it exports
// CreateWebViewEnvironmentWithOptionsInternal and plays an engine that a scenario file describes,
// writing a journal of everything the host does with it. Every completion and event reaches the
// host through its own thread's message loop (posted messages and timers of a message-only
// window created on the thread that called the export), never inside a call of the host.
//
// Environment (of the host process)
//   SCHEMORA_STANDIN_SCENARIO  path of the scenario file; unset: a plain engine
//   SCHEMORA_STANDIN_JOURNAL   path of the journal; unset: no journal. Every response body the
//                              engine reads back also goes to "<journal>.body<N>", N = 1, 2, ...
//                              (the first number not taken yet)
//   SCHEMORA_STANDIN_BRIDGE    "<IPv4 address>:<port>" of a browser bridge (tests/joint/bridge.mjs);
//                              unset: the engine is played as below. Set: each instance connects
//                              to it (the creation fails with E_FAIL when it cannot) and a real
//                              browser renders the page. Navigate, Reload, put_Bounds and the
//                              first controller's Close go to the bridge; the requests, top-level
//                              navigations (cancellable), completions, titles, web messages, new
//                              windows (closed when handled) and process failures that it reports
//                              are raised to the host like the scripted ones, journaled alike.
//                              The scenario's directives still apply (its event lines too).
//
// Scenario: UTF-8, one directive or event line per line; '#' starts a comment line, blank lines
// are ignored. Lines before any "[instance N]" header apply to every engine instance (N = 1 for
// the first CreateWebViewEnvironmentWithOptionsInternal call of the process, 2 for the next...);
// the lines of an "[instance N]" section override those directives for that instance, add to
// its refused methods, and, if the section has event lines (or "events none"), replace the
// common event lines. A line the reader does not understand fails the creation (E_INVALIDARG,
// journaled as "scenario-error").
//   environment deliver|fail|null|fail-at-once   completion with S_OK and an environment (the
//       default), with E_FAIL and null, with S_OK and null; or the export returns E_FAIL at once
//       and never calls the handler
//   controller deliver|fail|null|fail-at-once    the same for CreateCoreWebView2Controller
//   webview deliver|none|fail    get_CoreWebView2: the web view; S_OK and null; E_FAIL and null
//   settings none                get_Settings: E_FAIL and null
//   settings max N               QueryInterface offers ICoreWebView2Settings2..N only (N 1..6; 6)
//   refuse <method>              that method answers E_FAIL: add_WebResourceRequested,
//       AddWebResourceRequestedFilter, add_NavigationStarting, add_NavigationCompleted,
//       add_NewWindowRequested, add_DocumentTitleChanged, add_ProcessFailed,
//       add_WebMessageReceived, add_PermissionRequested, Navigate, Reload, get_DocumentTitle,
//       put_Bounds, put_IsVisible, MoveFocus, NotifyParentWindowPositionChanged,
//       CreateWebResourceResponse
//   close-before-controller      an accepted CreateCoreWebView2Controller first posts WM_CLOSE to
//       its parent window (journaled as "event close parent=0x<hwnd>"), then queues the
//       completion: the user's close comes first, and the completion after the window has gone
//   navigation auto|manual       auto (default): Navigate and Reload load the page as described
//       below; manual: they do nothing by themselves
//   delay-completions <ms>       the environment and controller completions come after <ms>
//   repeat-completions [controller] [fail]   each of those completions (with "controller" only
//       the controller's) comes twice; a delivered object comes the second time as a new object
//       of the same kind, or, with "fail", the second time is E_FAIL and null whatever the first was
//   events after environment|controller|navigate   when the event lines start playing. By
//       default: at the first Navigate call (accepted or refused), or, when the scenario stops
//       the chain before a web view (environment or controller not delivered, webview none or
//       fail), once that completion was delivered (at once for fail-at-once)
// Event lines, played in order: "[+<ms>] event [ ; event ...]". The delay counts from the
// delivery of the line before; the events of one line are delivered back to back inside one
// message dispatch. Events of an instance whose first controller was closed are dropped.
//   request <url> [<method>]          WebResourceRequested (method GET; resource context OTHER),
//                                     raised only when a filter of the host matches the URL
//   navigation-starting <url> user|script
//   navigation-completed success | navigation-completed error <web error status>
//   new-window <url> user|script
//   message string <text> from <source-url>   the text runs up to the last " from "; in it
//   message json <json> from <source-url>     \n \r \t \\ are escapes, all else (\q too) is literal
//                                             (json: TryGetWebMessageAsString gives E_INVALIDARG)
//   permission <kind number> <url>
//   title <text>                      the document title becomes the rest of the line (may be
//                                     empty; same escapes), then DocumentTitleChanged
//   process-failed <kind number>
//   close                             posts WM_CLOSE to the window given to the first
//                                     CreateCoreWebView2Controller
//   fault                             an access violation inside the dispatch
//   overflow                          unbounded recursion inside the dispatch
//
// The plain engine, on an accepted Navigate(uri) (and on Reload, with the last URI), one message
// dispatch per step: NavigationStarting(uri, not user-initiated); if the host cancels it,
// NavigationCompleted(failure, 14) and nothing more. Else WebResourceRequested for the URI
// without its fragment (context DOCUMENT). The answer carries a page when its status is 200-299
// and its body is not empty. Then, if the URI's fragment is "#apri=<name>" with a plain script
// name (as the page accepts it), WebResourceRequested for <name> beside the page (context
// SCRIPT). Then NavigationCompleted: success for a page; else failure with status 13 (host name
// not resolved) when nothing answered, 0 (unknown) for any other answer. For a page the
// document title becomes the text of its <title> (whitespace runs made one space), or the page
// URL without one, and DocumentTitleChanged follows when the title changed. A later Navigate
// supersedes a navigation in progress; the rest of it is dropped.
//
// Journal: UTF-8, one line per entry, written through at once (the process may end abruptly);
// appended to, each process starting with "process <pid>" and "malloc-spy -> 0x<hr>".
//   instance <n> create checkRunningInstance=<0|1> runtimeType=<t> userDataFolder=<"..."|null>
//       options: qi=<hr> target=<v> args=<v> language=<v> sso=<0|1|error:<hr>> qi-other=<hr> -> <hr>
//     where <v> is "..." or null (or error:<hr>), and qi-other is the answer to an interface ID
//     that no options object implements (E_NOINTERFACE, 0x80004002, from a correct one)
//   scenario-error <message>
//   call <object> <method>[ <arguments>] -> 0x<hresult>[ <out>]
//     objects environment#N, controller#N, webview#N, settings#N, request#N, response#N,
//     args#N (every event's arguments); strings quoted with \" \\ \n \r \t \xHH escaped, other
//     text as UTF-8; BOOLs 0/1; RECT {l,t,r,b}; HWND and handlers 0x<hex>; out objects by name,
//     out strings quoted. AddRef/Release lines give the host's references after the call;
//     Release below zero adds "released-too-often". Slots the host should not call give
//     "(unexpected, slot N)" and E_NOTIMPL. Calls on a closed controller or its web view answer
//     0x8007139f (ERROR_INVALID_STATE).
//     QueryInterface names the interface (or gives its ID) and adds refs=<n> when it answered.
//   event <what> <object or null>[ <details>]    before the handler's Invoke; besides those,
//       "event close parent=0x<hwnd>", "event fault" and "event overflow" (nothing follows them)
//   end-event <what> -> 0x<Invoke's result>[ <outcome>]   cancel=, handled=, state= where the
//       host can answer
//   answer url="..." status=<n> reason="..." headers="..." body=<path> length=<bytes>
//   unanswered url="..."   a WebResourceRequested Invoke returned without a response
//   unfiltered url="..."   no filter of the host matched; the request was not raised
//   dropped <what> <why>   closed, no-web-view, no-window, no-handler, superseded
//   events start instance=<n>
//   bridge instance=<n> address=<a>   the instance reached the bridge
//   bridge-error <message>            it could not, or a line of the bridge made no sense
//   bridge-ended instance=<n>         the bridge closed the link
//   bridge-lost instance=<n>          a line to the bridge could not be written
// At the end of the process (and on each call of the WriteJournalSummary export):
//   refs <object> <references the host still holds>   for every object ever handed out
//   unfreed 0x<pointer> "<text>"   for every string handed out and never CoTaskMemFree'd
//   end
#include "bridge.h"
#include "objects.h"

#include <objbase.h>

#include <functional>
#include <map>
#include <memory>

namespace {

HMODULE gModule = nullptr;
int gInstanceCount = 0;

// An interface ID of this library's own, which no options object implements.
const IID IID_NOT_AN_OPTIONS_INTERFACE = {0x8f1b7a52, 0x3c9e, 0x4d61, {0x9a, 0x2f, 0x61, 0x0b, 0x4e, 0x7d, 0x13, 0xc8}};

const COREWEBVIEW2_WEB_RESOURCE_CONTEXT CONTEXT_DOCUMENT = 1;
const COREWEBVIEW2_WEB_RESOURCE_CONTEXT CONTEXT_SCRIPT = 6;
const COREWEBVIEW2_WEB_RESOURCE_CONTEXT CONTEXT_OTHER = 16;
const int WEB_ERROR_HOST_NAME_NOT_RESOLVED = 13;

//--- jobs on the host thread's message loop
// Without a TIMERPROC and through a plain window procedure, so that an exception raised by a
// job reaches the process's unhandled-exception filter.

const UINT RUN_JOB = WM_APP + 1;
const UINT BRIDGE_LINE = WM_APP + 2;
void onBridgeLine(BridgeLine* line);

struct Scheduler {
    HWND window = nullptr;
    DWORD thread = 0;
    UINT_PTR nextJob = 1;
    std::map<UINT_PTR, std::function<void()>> jobs;
};

Scheduler& scheduler() {
    static Scheduler* s = new Scheduler();
    return *s;
}

void runJob(UINT_PTR id) {
    Scheduler& s = scheduler();
    auto found = s.jobs.find(id);
    if (found == s.jobs.end()) return;
    std::function<void()> job = found->second;
    s.jobs.erase(found);
    job();
}

LRESULT CALLBACK schedulerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == RUN_JOB || message == WM_TIMER) {
        if (message == WM_TIMER) KillTimer(window, wParam);
        runJob(wParam);
        return 0;
    }
    if (message == BRIDGE_LINE) {
        BridgeLine* line = reinterpret_cast<BridgeLine*>(lParam);
        onBridgeLine(line);
        delete line;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool ensureScheduler() {
    Scheduler& s = scheduler();
    if (s.window != nullptr && s.thread == GetCurrentThreadId()) return true;
    static const wchar_t* const CLASS_NAME = L"SchemoraStandinRuntime";
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = schedulerProc;
    windowClass.hInstance = gModule;
    windowClass.lpszClassName = CLASS_NAME;
    RegisterClassW(&windowClass);  // fails harmlessly when registered already
    s.window = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, gModule, nullptr);
    s.thread = GetCurrentThreadId();
    return s.window != nullptr;
}

void post(unsigned delayMs, std::function<void()> job) {
    Scheduler& s = scheduler();
    UINT_PTR id = s.nextJob++;
    s.jobs[id] = std::move(job);
    if (delayMs == 0)
        PostMessageW(s.window, RUN_JOB, id, 0);
    else
        SetTimer(s.window, id, delayMs, nullptr);
}

//--- the scenario

bool readWholeFile(const wchar_t* path, std::string* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes->append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool planFromEnvironment(int instance, InstancePlan* plan, std::string* error) {
    wchar_t path[4096];
    DWORD length = GetEnvironmentVariableW(L"SCHEMORA_STANDIN_SCENARIO", path, 4096);
    if (length == 0) {
        *plan = InstancePlan();
        return true;
    }
    std::string text;
    if (length >= 4096 || !readWholeFile(path, &text)) {
        *error = "cannot read " + utf8Of(path);
        return false;
    }
    return planForInstance(text, instance, plan, error);
}

EventsStart effectiveStart(const InstancePlan& plan) {
    if (plan.eventsStart != EventsStart::Auto) return plan.eventsStart;
    if (plan.environment != Delivery::Deliver) return EventsStart::Environment;
    if (plan.controller != Delivery::Deliver || plan.webview != WebViewMode::Deliver) return EventsStart::Controller;
    return EventsStart::Navigate;
}

//--- raising events

const char* eventName(EngineEvent::Kind kind) {
    // In the order of EngineEvent::Kind.
    static const char* const NAMES[] = {"web-resource-requested",
                                        "navigation-starting",
                                        "navigation-completed",
                                        "new-window-requested",
                                        "web-message-received",
                                        "permission-requested",
                                        "document-title-changed",
                                        "process-failed",
                                        "close",
                                        "fault",
                                        "overflow"};
    return NAMES[kind];
}

// Invokes every handler of `kind` with the lent arguments; false when there was none.
template <class Handler, class Args>
bool raise(WebViewObject* webview,
           HandlerKind kind,
           const std::string& what,
           Args* args,
           const std::string& details,
           const std::function<std::string()>& outcome = nullptr) {
    // A copy, each held, since a handler may close the controller and so drop the list.
    std::vector<IUnknown*> handlers = webview->handlers[kind];
    if (handlers.empty()) {
        journal("dropped " + what + " no-handler" + (details.empty() ? "" : " " + details));
        return false;
    }
    journal("event " + what + " " + args->name() + (details.empty() ? "" : " " + details));
    for (IUnknown* handler : handlers)
        handler->AddRef();
    for (IUnknown* handler : handlers) {
        HRESULT back = static_cast<Handler*>(handler)->Invoke(webview, args);
        journal("end-event " + what + " -> " + hexResult(back) + (outcome ? " " + outcome() : std::string()));
    }
    for (IUnknown* handler : handlers)
        handler->Release();
    return true;
}

Answer fetch(WebViewObject* webview,
             const std::wstring& url,
             const std::wstring& method,
             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    std::string quotedUrl = quoted(url.c_str());
    if (!webview->filtered(url, context)) {
        journal("unfiltered url=" + quotedUrl);
        return Answer();
    }
    RequestObject* request = new RequestObject(url, method);
    ResourceArgs* args = new ResourceArgs(request, url);
    bool raised = raise<ICoreWebView2WebResourceRequestedEventHandler>(
        webview, WEB_RESOURCE_REQUESTED, "web-resource-requested", args,
        request->name() + " url=" + quotedUrl + " method=" + quoted(method.c_str()) +
            " context=" + std::to_string(context));
    if (raised && !args->answer.answered) journal("unanswered url=" + quotedUrl);
    return args->answer;
}

bool navigationStarting(WebViewObject* webview, const std::wstring& url, bool user) {
    NavigationStartingArgs* args = new NavigationStartingArgs(url, user);
    raise<ICoreWebView2NavigationStartingEventHandler>(
        webview, NAVIGATION_STARTING, "navigation-starting", args,
        "url=" + quoted(url.c_str()) + " user=" + std::to_string(user ? 1 : 0),
        [args] { return "cancel=" + std::to_string(args->cancel ? 1 : 0); });
    return args->cancel;
}

void navigationCompleted(WebViewObject* webview, bool success, int status) {
    NavigationCompletedArgs* args = new NavigationCompletedArgs(success, status);
    raise<ICoreWebView2NavigationCompletedEventHandler>(
        webview, NAVIGATION_COMPLETED, "navigation-completed", args,
        "success=" + std::to_string(success ? 1 : 0) + " status=" + std::to_string(status));
}

void titleChanged(WebViewObject* webview, const std::wstring& title) {
    webview->title = title;
    raise<ICoreWebView2DocumentTitleChangedEventHandler>(webview, DOCUMENT_TITLE_CHANGED, "document-title-changed",
                                                         new TitleArgs(), "title=" + quoted(title.c_str()));
}

// Raises NewWindowRequested; whether the host handled it.
bool newWindowRequested(WebViewObject* webview, const std::string& url, bool user) {
    NewWindowArgs* args = new NewWindowArgs(wideOf(url), user);
    raise<ICoreWebView2NewWindowRequestedEventHandler>(
        webview, NEW_WINDOW_REQUESTED, "new-window-requested", args,
        "url=" + quoted(url) + " user=" + std::to_string(user ? 1 : 0),
        [args] { return "handled=" + std::to_string(args->handled ? 1 : 0); });
    return args->handled;
}

void webMessageReceived(WebViewObject* webview, const std::string& source, const std::string& text, bool isString) {
    raise<ICoreWebView2WebMessageReceivedEventHandler>(
        webview, WEB_MESSAGE_RECEIVED, "web-message-received", new WebMessageArgs(wideOf(source), wideOf(text), isString),
        std::string(isString ? "string=" : "json=") + quoted(text) + " source=" + quoted(source));
}

void processFailed(WebViewObject* webview, int kind) {
    raise<ICoreWebView2ProcessFailedEventHandler>(webview, PROCESS_FAILED, "process-failed", new ProcessFailedArgs(kind),
                                                  "kind=" + std::to_string(kind));
}

volatile int gNeverStop = 0;

// Every frame passes its own address on, so that no frame can be folded away.
int recurseForever(volatile char* previous) {
    volatile char frame[512];
    frame[0] = previous == nullptr ? 0 : previous[0];
    if (gNeverStop != 0) return frame[0];
    return recurseForever(frame) + frame[1];
}

void deliverEvent(Instance* instance, const EngineEvent& event) {
    std::string what = eventName(event.kind);
    if (instance->closed) {
        journal("dropped " + what + " closed");
        return;
    }
    if (event.kind == EngineEvent::Fault) {
        journal("event fault");
        // A page of its own without access: a write through a null pointer does not fault under
        // this Wine set-up (its low pages are mapped).
        int* volatile target = static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
        *target = 1;
        journal("fault survived");  // never, if the fault did its work
        return;
    }
    if (event.kind == EngineEvent::Overflow) {
        journal("event overflow");
        recurseForever(nullptr);
        return;
    }
    if (event.kind == EngineEvent::Close) {
        if (instance->parent == nullptr) {
            journal("dropped close no-window");
            return;
        }
        journal("event close parent=" + hexPointer(instance->parent));
        PostMessageW(instance->parent, WM_CLOSE, 0, 0);
        return;
    }
    WebViewObject* webview = instance->webview;
    if (webview == nullptr) {
        journal("dropped " + what + " no-web-view");
        return;
    }
    std::wstring url = wideOf(event.url);
    std::wstring text = wideOf(event.text);
    switch (event.kind) {
        case EngineEvent::Request:
            fetch(webview, url, text, CONTEXT_OTHER);
            break;
        case EngineEvent::NavigationStarting:
            navigationStarting(webview, url, event.flag);
            break;
        case EngineEvent::NavigationCompleted:
            navigationCompleted(webview, event.flag, event.flag ? 0 : event.number);
            break;
        case EngineEvent::NewWindow:
            newWindowRequested(webview, event.url, event.flag);
            break;
        case EngineEvent::Message:
            webMessageReceived(webview, event.url, event.text, event.flag);
            break;
        case EngineEvent::Permission: {
            PermissionArgs* args = new PermissionArgs(url, event.number);
            raise<ICoreWebView2PermissionRequestedEventHandler>(
                webview, PERMISSION_REQUESTED, what, args,
                "kind=" + std::to_string(event.number) + " url=" + quoted(event.url),
                [args] { return "state=" + std::to_string(args->state); });
            break;
        }
        case EngineEvent::Title:
            titleChanged(webview, text);
            break;
        case EngineEvent::ProcessFailed:
            processFailed(webview, event.number);
            break;
        default:
            break;
    }
}

void scheduleLine(Instance* instance, size_t index) {
    if (index >= instance->plan.events.size()) return;
    post(instance->plan.events[index].delayMs, [instance, index] {
        for (const EngineEvent& event : instance->plan.events[index].events)
            deliverEvent(instance, event);
        scheduleLine(instance, index + 1);
    });
}

void startEvents(Instance* instance) {
    if (instance->eventsStarted) return;
    instance->eventsStarted = true;
    journal("events start instance=" + std::to_string(instance->number));
    scheduleLine(instance, 0);
}

//--- completions

// Delivers one completion: a new object from `make` when the plan delivers one, else null;
// comes again once with a new object for repeat-completions.
template <class Handler, class Made>
void complete(Instance* instance,
              Handler* handler,
              const char* what,
              Delivery delivery,
              EventsStart startsEvents,
              const std::function<Made*()>& make,
              int round) {
    Made* made = delivery == Delivery::Deliver ? make() : nullptr;
    HRESULT result = delivery == Delivery::Fail ? E_FAIL : S_OK;
    journal(std::string("event ") + what + " " + (made != nullptr ? made->name() : std::string("null")) +
            " instance=" + std::to_string(instance->number) + " hr=" + hexResult(result));
    HRESULT back = handler->Invoke(result, made);
    journal(std::string("end-event ") + what + " -> " + hexResult(back));
    bool repeats = startsEvents == EventsStart::Environment ? instance->plan.repeatEnvironment
                                                            : instance->plan.repeatController;
    if (round == 1 && repeats) {
        Delivery again = instance->plan.repeatFails ? Delivery::Fail : delivery;
        post(instance->plan.completionDelayMs, [instance, handler, what, again, startsEvents, make] {
            complete(instance, handler, what, again, startsEvents, make, 2);
        });
        return;
    }
    handler->Release();
    if (effectiveStart(instance->plan) == startsEvents) startEvents(instance);
}

void completeEnvironment(Instance* instance, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    std::function<EnvironmentObject*()> make = [instance] { return new EnvironmentObject(instance); };
    complete(instance, handler, "environment-completed", instance->plan.environment, EventsStart::Environment, make, 1);
}

void completeController(EnvironmentObject* environment,
                        Instance* instance,
                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    std::function<ControllerObject*()> make = [environment, instance] {
        ControllerObject* controller = new ControllerObject(instance, environment);
        if (instance->controller == nullptr) instance->controller = controller;
        return controller;
    };
    complete(instance, handler, "controller-completed", instance->plan.controller, EventsStart::Controller, make, 1);
}

//--- the plain engine's navigation

std::wstring withoutFragment(const std::wstring& url) {
    return url.substr(0, url.find(L'#'));
}

// The script that the page loads for "#apri=<name>": a plain file name beside the page.
std::wstring scriptOf(const std::wstring& url) {
    size_t hash = url.find(L'#');
    if (hash == std::wstring::npos || url.compare(hash, 6, L"#apri=") != 0) return std::wstring();
    std::wstring name = url.substr(hash + 6);
    if (name.size() < 4 || name.compare(name.size() - 3, 3, L".js") != 0) return std::wstring();
    for (size_t i = 0; i < name.size(); ++i) {
        wchar_t c = name[i];
        bool plain = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                     c == L'-' || (c == L'.' && i > 0);
        if (!plain) return std::wstring();
    }
    std::wstring page = withoutFragment(url);
    page = page.substr(0, page.find(L'?'));
    size_t authority = page.find(L"://");
    size_t slash = page.find_last_of(L'/');
    if (slash == std::wstring::npos || (authority != std::wstring::npos && slash < authority + 3))
        return page + L"/" + name;
    return page.substr(0, slash + 1) + name;
}

std::wstring titleOf(const std::string& body, const std::wstring& fallback) {
    std::string lower = body;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    size_t open = lower.find("<title");
    size_t begin = open == std::string::npos ? std::string::npos : lower.find('>', open);
    size_t end = begin == std::string::npos ? std::string::npos : lower.find("</title", begin);
    if (end == std::string::npos) return fallback;
    std::string title;
    bool space = false;
    for (size_t i = begin + 1; i < end; ++i) {
        char c = body[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = !title.empty();
            continue;
        }
        if (space) title += ' ';
        space = false;
        title += c;
    }
    return wideOf(title);
}

struct PlainNavigation {
    WebViewObject* webview;
    unsigned id;
    std::wstring uri;
    int step = 0;
    bool cancelled = false;
    Answer page;
    std::wstring script;
};

bool isPage(const Answer& answer) {
    return answer.answered && answer.status >= 200 && answer.status < 300 && !answer.body.empty();
}

void stepNavigation(const std::shared_ptr<PlainNavigation>& run);

void nextStep(const std::shared_ptr<PlainNavigation>& run) {
    post(0, [run] { stepNavigation(run); });
}

void stepNavigation(const std::shared_ptr<PlainNavigation>& run) {
    WebViewObject* webview = run->webview;
    std::string url = quoted(run->uri.c_str());
    if (webview->closed || webview->instance->closed) {
        journal("dropped navigation closed url=" + url);
        return;
    }
    if (run->id != webview->navigation) {
        journal("dropped navigation superseded url=" + url);
        return;
    }
    switch (run->step++) {
        case 0:
            run->cancelled = navigationStarting(webview, run->uri, false);
            if (run->cancelled) run->step = 3;
            break;
        case 1:
            run->page = fetch(webview, withoutFragment(run->uri), L"GET", CONTEXT_DOCUMENT);
            if (isPage(run->page)) run->script = scriptOf(run->uri);
            if (run->script.empty()) run->step = 3;
            break;
        case 2:
            fetch(webview, run->script, L"GET", CONTEXT_SCRIPT);
            break;
        case 3: {
            bool success = !run->cancelled && isPage(run->page);
            int status = success               ? 0
                         : run->cancelled      ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                         : !run->page.answered ? WEB_ERROR_HOST_NAME_NOT_RESOLVED
                                               : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
            navigationCompleted(webview, success, status);
            if (!success) return;
            break;
        }
        default: {
            std::wstring title = titleOf(run->page.body, withoutFragment(run->uri));
            if (title != webview->title) titleChanged(webview, title);
            return;
        }
    }
    nextStep(run);
}

//--- the browser bridge
// With SCHEMORA_STANDIN_BRIDGE set, each instance asks a real browser, through the bridge, for
// what the plain engine makes up: the page's requests, navigations, title, messages, new
// windows and process failures come from it, and Navigate, Reload, put_Bounds and Close go to it.

std::string bridgeText(const std::wstring& text) {
    return utf8Of(text.c_str());
}

void answerBridge(Instance* instance, const BridgeFields& fields) {
    if (!sendBridge(instance->bridge, fields)) journal("bridge-lost instance=" + std::to_string(instance->number));
}

// The web view that receives the instance's events, or null (journaled as dropped).
WebViewObject* bridgeWebView(Instance* instance, const std::string& what) {
    if (instance->closed) {
        journal("dropped " + what + " closed");
        return nullptr;
    }
    if (instance->webview == nullptr) journal("dropped " + what + " no-web-view");
    return instance->webview;
}

bool fieldsAre(const BridgeFields& f, size_t count) {
    if (f.size() == count) return true;
    journal("bridge-error fields=" + std::to_string(f.size()) + " line=" + quoted(f[0]));
    return false;
}

void onBridgeLine(BridgeLine* line) {
    Instance* instance = static_cast<Instance*>(line->owner);
    if (line->ended) {
        journal("bridge-ended instance=" + std::to_string(instance->number));
        return;
    }
    const BridgeFields& f = line->fields;
    const std::string& kind = f[0];
    if (kind == "starting") {
        // starting <id> <user 0|1> <url>  ->  starting-answer <id> <cancel 0|1>
        if (!fieldsAre(f, 4)) return;
        WebViewObject* webview = bridgeWebView(instance, "navigation-starting");
        bool cancel = webview == nullptr || navigationStarting(webview, wideOf(f[3]), f[2] == "1");
        answerBridge(instance, {"starting-answer", f[1], cancel ? "1" : "0"});
    } else if (kind == "request") {
        // request <id> <context> <method> <url>  ->  response <id> <status> <reason> <headers> <base64>
        //                                         or  no-response <id>
        if (!fieldsAre(f, 5)) return;
        WebViewObject* webview = bridgeWebView(instance, "web-resource-requested");
        Answer answer;
        if (webview != nullptr) answer = fetch(webview, wideOf(f[4]), wideOf(f[3]), atoi(f[2].c_str()));
        if (answer.answered)
            answerBridge(instance, {"response", f[1], std::to_string(answer.status), answer.reason, answer.headers,
                                    bridgeBase64(answer.body)});
        else
            answerBridge(instance, {"no-response", f[1]});
    } else if (kind == "new-window") {
        // new-window <id> <user 0|1> <url>  ->  new-window-answer <id> <handled 0|1>
        if (!fieldsAre(f, 4)) return;
        WebViewObject* webview = bridgeWebView(instance, "new-window-requested");
        bool handled = webview != nullptr && newWindowRequested(webview, f[3], f[2] == "1");
        answerBridge(instance, {"new-window-answer", f[1], handled ? "1" : "0"});
    } else if (kind == "completed") {
        // completed <success 0|1> <web error status>
        if (!fieldsAre(f, 3)) return;
        if (WebViewObject* webview = bridgeWebView(instance, "navigation-completed"))
            navigationCompleted(webview, f[1] == "1", atoi(f[2].c_str()));
    } else if (kind == "title") {
        if (!fieldsAre(f, 2)) return;
        WebViewObject* webview = bridgeWebView(instance, "document-title-changed");
        if (webview != nullptr && wideOf(f[1]) != webview->title) titleChanged(webview, wideOf(f[1]));
    } else if (kind == "message") {
        // message string|json <source> <text>
        if (!fieldsAre(f, 4)) return;
        if (WebViewObject* webview = bridgeWebView(instance, "web-message-received"))
            webMessageReceived(webview, f[2], f[3], f[1] == "string");
    } else if (kind == "process-failed") {
        if (!fieldsAre(f, 2)) return;
        if (WebViewObject* webview = bridgeWebView(instance, "process-failed")) processFailed(webview, atoi(f[1].c_str()));
    } else {
        journal("bridge-error unknown=" + quoted(kind));
    }
}

//--- the options object the loader passes

std::string optionText(HRESULT result, LPWSTR value) {
    std::string text = FAILED(result) ? "error:" + hexResult(result) : quoted(value);
    if (value != nullptr) CoTaskMemFree(value);
    return text;
}

// Reads the options; false when the creation must fail as the real runtime's does (no options
// object, or no target version).
bool readOptions(IUnknown* options, std::string* text) {
    if (options == nullptr) {
        *text = "null";
        return false;
    }
    ICoreWebView2EnvironmentOptions* read = nullptr;
    HRESULT qi = options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&read));
    *text = "qi=" + hexResult(qi);
    bool targetGiven = false;
    if (SUCCEEDED(qi) && read != nullptr) {
        LPWSTR value = nullptr;
        HRESULT result = read->get_TargetCompatibleBrowserVersion(&value);
        targetGiven = SUCCEEDED(result) && value != nullptr;
        *text += " target=" + optionText(result, value);
        value = nullptr;
        result = read->get_AdditionalBrowserArguments(&value);
        *text += " args=" + optionText(result, value);
        value = nullptr;
        result = read->get_Language(&value);
        *text += " language=" + optionText(result, value);
        BOOL sso = FALSE;
        result = read->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
        *text += " sso=" + (FAILED(result) ? "error:" + hexResult(result) : std::to_string(sso));
        read->Release();
    }
    IUnknown* other = nullptr;
    HRESULT otherResult = options->QueryInterface(IID_NOT_AN_OPTIONS_INTERFACE, reinterpret_cast<void**>(&other));
    if (SUCCEEDED(otherResult) && other != nullptr) other->Release();
    *text += " qi-other=" + hexResult(otherResult);
    return targetGiven;
}

}  // namespace

//--- what the objects ask of the engine

void controllerRequested(EnvironmentObject* environment,
                         Instance* instance,
                         HWND parent,
                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                         HRESULT result) {
    if (instance->parent == nullptr) instance->parent = parent;
    if (result != S_OK) {
        if (instance->plan.controller == Delivery::FailAtOnce &&
            effectiveStart(instance->plan) == EventsStart::Controller)
            post(0, [instance] { startEvents(instance); });
        return;
    }
    if (instance->plan.closeBeforeController) {
        journal("event close parent=" + hexPointer(parent));
        PostMessageW(parent, WM_CLOSE, 0, 0);
    }
    handler->AddRef();
    post(instance->plan.completionDelayMs,
         [environment, instance, handler] { completeController(environment, instance, handler); });
}

void navigationRequested(WebViewObject* webview, const std::wstring& uri, bool accepted) {
    Instance* instance = webview->instance;
    if (effectiveStart(instance->plan) == EventsStart::Navigate) startEvents(instance);
    if (!accepted) return;
    webview->source = uri;
    ++webview->navigation;
    if (instance->bridge != nullptr) {
        answerBridge(instance, {"navigate", bridgeText(uri)});
        return;
    }
    if (instance->plan.manualNavigation) return;
    std::shared_ptr<PlainNavigation> run = std::make_shared<PlainNavigation>();
    run->webview = webview;
    run->id = webview->navigation;
    run->uri = uri;
    nextStep(run);
}

void reloadRequested(WebViewObject* webview) {
    Instance* instance = webview->instance;
    if (instance->bridge != nullptr)
        answerBridge(instance, {"reload"});
    else if (!webview->source.empty())
        navigationRequested(webview, webview->source, true);
}

void boundsGiven(Instance* instance, const RECT& bounds) {
    if (instance->bridge != nullptr)
        answerBridge(instance, {"bounds", std::to_string(bounds.right - bounds.left),
                                std::to_string(bounds.bottom - bounds.top)});
}

void controllerClosed(Instance* instance) {
    if (instance->bridge != nullptr) answerBridge(instance, {"close"});
}

// Connects the instance to the bridge that SCHEMORA_STANDIN_BRIDGE names, if it names one.
static bool connectInstanceBridge(Instance* instance) {
    wchar_t address[64];
    DWORD length = GetEnvironmentVariableW(L"SCHEMORA_STANDIN_BRIDGE", address, 64);
    if (length == 0 || length >= 64) return true;
    std::string error;
    instance->bridge = connectBridge(utf8Of(address), scheduler().window, BRIDGE_LINE, instance, &error);
    if (instance->bridge == nullptr) {
        journal("bridge-error " + error);
        return false;
    }
    journal("bridge instance=" + std::to_string(instance->number) + " address=" + utf8Of(address));
    answerBridge(instance, {"hello", std::to_string(instance->number)});
    return true;
}

//--- exports

extern "C" HRESULT STDAPICALLTYPE
CreateWebViewEnvironmentWithOptionsInternal(bool checkRunningInstance,
                                            int runtimeType,
                                            PCWSTR userDataFolder,
                                            IUnknown* environmentOptions,
                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Pinned: objects and the malloc spy must outlive any FreeLibrary of the loader.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&gModule), &pinned);
    startJournal();
    journalClock("environment-requested");
    Instance* instance = new Instance();
    instance->number = ++gInstanceCount;
    std::string line = "instance " + std::to_string(instance->number) +
                       " create checkRunningInstance=" + std::to_string(checkRunningInstance ? 1 : 0) +
                       " runtimeType=" + std::to_string(runtimeType) + " userDataFolder=" + quoted(userDataFolder);
    std::string options;
    bool optionsUsable = readOptions(environmentOptions, &options);
    line += " options: " + options;
    std::string error;
    bool planned = planFromEnvironment(instance->number, &instance->plan, &error);
    if (!planned) journal("scenario-error " + error);
    HRESULT result = S_OK;
    if (!planned || !optionsUsable)
        result = E_INVALIDARG;
    else if (handler == nullptr)
        result = E_POINTER;
    else if (!ensureScheduler())
        result = HRESULT_FROM_WIN32(GetLastError());
    else if (!connectInstanceBridge(instance))
        result = E_FAIL;
    else if (instance->plan.environment == Delivery::FailAtOnce)
        result = E_FAIL;
    journal(line + " -> " + hexResult(result));
    if (result == E_FAIL && effectiveStart(instance->plan) == EventsStart::Environment)
        post(0, [instance] { startEvents(instance); });
    if (result != S_OK) return result;
    handler->AddRef();
    post(instance->plan.completionDelayMs, [instance, handler] { completeEnvironment(instance, handler); });
    return S_OK;
}

// The objects stay alive until the process ends, whatever the host released.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}

// The end-of-process lines of the journal, written now (for tests that load the library).
extern "C" void STDAPICALLTYPE WriteJournalSummary() {
    journalSummary(false);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr && gInstanceCount > 0) journalSummary(true);
    return TRUE;
}
