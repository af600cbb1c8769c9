/*
 * Fakes the COM side of a WebView2 engine for tests: the host calls these objects as it would the
 * engine's own, and an InstancePlan steers what they answer. An environment leads to a controller,
 * the controller to a web view and the web view to its settings, with one Instance shared by the
 * first three. The web view keeps handlers and filters, and the free functions declared last pass
 * requests on to the engine. Events come back as argument objects that carry values in and, for
 * some kinds, the host's decision out through a public field. The order of virtual functions must
 * match the interfaces slot for slot.
 */
#pragma once
// The engine objects of the stand-in runtime, each on the declarations of host/webview2.h. A slot
// the host is not meant to call answers E_NOTIMPL and is journaled as unexpected; objects whose
// declaration ends before the real interface does get the missing slots too, so that a stray
// call lands in the journal rather than past the end of the table.
#include "host/webview2.h"

#include "journal.h"
#include "scenario.h"

#include <string>
#include <vector>

// The declaration must already have a slot##n, since `override` fails to compile otherwise.
// Numbers count table entries from 0, and IUnknown takes 0 to 2, so an interface's own methods
// start at 3. A number missing from a class's list belongs to a method that the class overrides by
// name.
#define STANDIN_UNEXPECTED(n, method)              \
    HRESULT STDMETHODCALLTYPE slot##n() override { \
        return unexpected(n, method);              \
    }
// Without `override` this adds a new entry at the end of the table. Its position comes from the
// order of declaration, and n only serves the name and the journal, so the extra slots have to
// follow the declaration's last slot in ascending order without a gap.
#define STANDIN_EXTRA_SLOT(n, method)                  \
    virtual HRESULT STDMETHODCALLTYPE extraSlot##n() { \
        return unexpected(n, method);                  \
    }
// A settings switch: journaled with its value.
#define STANDIN_SETTING(method)                             \
    HRESULT STDMETHODCALLTYPE method(BOOL value) override { \
        return put(#method, value);                         \
    }
// A web view's add_* method: keeps the handler in the list of its kind.
#define STANDIN_ADD_HANDLER(method, Handler, kind)                                   \
    HRESULT STDMETHODCALLTYPE method(Handler* handler, EventToken* token) override { \
        return addHandler(#method, kind, handler, token);                            \
    }

// Forward declarations are enough here because Instance holds just pointers to these classes.
class BridgeLink;
class ControllerObject;
class WebViewObject;

// One engine instance: what one CreateWebViewEnvironmentWithOptionsInternal call started.
struct Instance {
    int number = 0;
    // What the scenario prescribes for this instance, as filled in by planForInstance; refuses()
    // reads it.
    InstancePlan plan;
    HWND parent = nullptr;  // given to the first CreateCoreWebView2Controller
    // Starts false along with `closed`; both belong to the whole instance and not to a single
    // controller or web view.
    bool eventsStarted = false;
    bool closed = false;                     // Close was called on its first controller
    ControllerObject* controller = nullptr;  // the first controller delivered
    WebViewObject* webview = nullptr;        // the first controller's, once the host asked for it
    BridgeLink* bridge = nullptr;            // set when a browser bridge renders this instance
    // Exact, case-sensitive lookup, so `method` has to be spelled as in the scenario's `refuse`
    // line. It is turned into a std::string for the search and must not be null.
    bool refuses(const char* method) const { return plan.refused.count(method) != 0; }
};

// ERROR_INVALID_STATE is 5023 (0x139F), which the macro turns into 0x8007139F, a failure code for
// FAILED().
const HRESULT CLOSED_RESULT = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// The interface's table is the object's only one: a virtual function added here or in a derived
// class (the extra slots aside) would take the slot after the interface's last.
template <class Interface>
class Object : public Interface, public Tracked {
public:
    // The IID is kept by reference, so it has to outlive the object. The global IID_ constants do;
    // a temporary would leave iid_ dangling.
    Object(const char* kind, const IID& iid) : Tracked(kind), iid_(iid) {}
    // The cast picks the Interface base and not the Tracked one, since the host will call through
    // the returned pointer's table. IUnknown and the object's own interface get the same pointer,
    // which keeps COM identity intact.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return answerQuery(iid, answers(iid), static_cast<Interface*>(this), out);
    }
    // The interface leaves AddRef and Release to the implementer; both forward to the count in
    // Tracked, so there is a single count per object.
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }
    // For pointers given to the host: referenceForCaller runs before the pointer leaves, so the
    // reference exists by the time the caller sees it.
    Interface* handOut() {
        referenceForCaller();
        return this;
    }

protected:
    // Not virtual, because a virtual here would add a table entry. A class that answers to more
    // interfaces overrides QueryInterface instead, as SettingsObject does.
    bool answers(REFIID iid) const { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_); }

private:
    // Bound once in the constructor to a constant defined elsewhere, never copied.
    const IID& iid_;
};

//--- environment, controller, web view, settings

class EnvironmentObject final : public Object<ICoreWebView2Environment> {
public:
    // Stores the raw pointer without copying the Instance, so state changed there is seen by the
    // objects created for the same instance.
    explicit EnvironmentObject(Instance* instance)
        : Object("environment", IID_ICoreWebView2Environment), instance_(instance) {}
    // The return value and the completion are separate: the HRESULT answers the request itself,
    // while the controller reaches the host through the handler, by way of controllerRequested.
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parentWindow,
                                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    // The response made here comes back through ResourceArgs::put_Response. A scenario may name
    // this method in a `refuse` line, which lets a test see how the host copes without a response.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content,
                                                        int statusCode,
                                                        LPCWSTR reasonPhrase,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;
    // The two overrides above fill slots 3 and 4, so the appended entries begin at 5.
    STANDIN_EXTRA_SLOT(5, "get_BrowserVersionString")
    STANDIN_EXTRA_SLOT(6, "add_NewBrowserVersionAvailable")
    STANDIN_EXTRA_SLOT(7, "remove_NewBrowserVersionAvailable")

private:
    // Not owned: a plain pointer with no release in this class.
    Instance* instance_;
};

// The slots absent from the list below, 4, 6, 12, 23, 24 and 25, are the six methods overridden by
// name. An environment may be asked for more than one controller, which is why closing is tracked
// per object as well as per instance.
class ControllerObject final : public Object<ICoreWebView2Controller> {
public:
    // Both pointers are stored as given; the constructor itself takes no reference on the
    // environment.
    ControllerObject(Instance* instance, EnvironmentObject* environment)
        : Object("controller", IID_ICoreWebView2Controller), instance_(instance), environment_(environment) {}
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    // controllerClosed is meant to follow the first Close of the instance's first controller, so a
    // repeated Close, or one on a later controller, must not report again.
    HRESULT STDMETHODCALLTYPE Close() override;
    // Where the host gets its web view; the scenario's `webview` line chooses between deliver,
    // none and fail.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override;
    STANDIN_UNEXPECTED(3, "get_IsVisible")
    STANDIN_UNEXPECTED(5, "get_Bounds")
    STANDIN_UNEXPECTED(7, "get_ZoomFactor")
    STANDIN_UNEXPECTED(8, "put_ZoomFactor")
    STANDIN_UNEXPECTED(9, "add_ZoomFactorChanged")
    STANDIN_UNEXPECTED(10, "remove_ZoomFactorChanged")
    STANDIN_UNEXPECTED(11, "SetBoundsAndZoomFactor")
    STANDIN_UNEXPECTED(13, "add_MoveFocusRequested")
    STANDIN_UNEXPECTED(14, "remove_MoveFocusRequested")
    STANDIN_UNEXPECTED(15, "add_GotFocus")
    STANDIN_UNEXPECTED(16, "remove_GotFocus")
    STANDIN_UNEXPECTED(17, "add_LostFocus")
    STANDIN_UNEXPECTED(18, "remove_LostFocus")
    STANDIN_UNEXPECTED(19, "add_AcceleratorKeyPressed")
    STANDIN_UNEXPECTED(20, "remove_AcceleratorKeyPressed")
    STANDIN_UNEXPECTED(21, "get_ParentWindow")
    STANDIN_UNEXPECTED(22, "put_ParentWindow")

    bool closed() const { return closed_; }

private:
    // Takes the arguments already formatted as text, so calls that differ just in name and
    // arguments can share one body.
    HRESULT simpleCall(const char* method, const std::string& arguments);
    Instance* instance_;
    EnvironmentObject* environment_;
    // Null until a web view exists for this controller. Instance::webview refers to the first
    // controller's alone.
    WebViewObject* webview_ = nullptr;
    // This controller's own state; Instance::closed speaks for the first controller only.
    bool closed_ = false;
};

// Implements the highest level, Settings6, so the table has the slots of the lower levels too.
// What a host can obtain by QueryInterface is limited separately by maxLevel_, which lets one
// class play an older engine.
class SettingsObject final : public Object<ICoreWebView2Settings6> {
public:
    // maxLevel is 1 to 6 in a scenario's `settings max` line. The IID passed up is that of the
    // base interface, level 1.
    explicit SettingsObject(int maxLevel) : Object("settings", IID_ICoreWebView2Settings), maxLevel_(maxLevel) {}
    // The method's name is turned into a string by the macro, so put_IsStatusBarEnabled(TRUE)
    // reaches put() as "put_IsStatusBarEnabled" with 1. These ten setters fill the even slots 10
    // to 18 and 24 to 32, which the list below leaves out.
    STANDIN_SETTING(put_IsStatusBarEnabled)
    STANDIN_SETTING(put_AreDevToolsEnabled)
    STANDIN_SETTING(put_AreDefaultContextMenusEnabled)
    STANDIN_SETTING(put_AreHostObjectsAllowed)
    STANDIN_SETTING(put_IsZoomControlEnabled)
    STANDIN_SETTING(put_AreBrowserAcceleratorKeysEnabled)
    STANDIN_SETTING(put_IsPasswordAutosaveEnabled)
    STANDIN_SETTING(put_IsGeneralAutofillEnabled)
    STANDIN_SETTING(put_IsPinchZoomEnabled)
    STANDIN_SETTING(put_IsSwipeNavigationEnabled)
    STANDIN_UNEXPECTED(3, "get_IsScriptEnabled")
    STANDIN_UNEXPECTED(4, "put_IsScriptEnabled")
    STANDIN_UNEXPECTED(5, "get_IsWebMessageEnabled")
    STANDIN_UNEXPECTED(6, "put_IsWebMessageEnabled")
    STANDIN_UNEXPECTED(7, "get_AreDefaultScriptDialogsEnabled")
    STANDIN_UNEXPECTED(8, "put_AreDefaultScriptDialogsEnabled")
    STANDIN_UNEXPECTED(9, "get_IsStatusBarEnabled")
    STANDIN_UNEXPECTED(11, "get_AreDevToolsEnabled")
    STANDIN_UNEXPECTED(13, "get_AreDefaultContextMenusEnabled")
    STANDIN_UNEXPECTED(15, "get_AreHostObjectsAllowed")
    STANDIN_UNEXPECTED(17, "get_IsZoomControlEnabled")
    STANDIN_UNEXPECTED(19, "get_IsBuiltInErrorPageEnabled")
    STANDIN_UNEXPECTED(20, "put_IsBuiltInErrorPageEnabled")
    STANDIN_UNEXPECTED(21, "get_UserAgent")
    STANDIN_UNEXPECTED(22, "put_UserAgent")
    STANDIN_UNEXPECTED(23, "get_AreBrowserAcceleratorKeysEnabled")
    STANDIN_UNEXPECTED(25, "get_IsPasswordAutosaveEnabled")
    STANDIN_UNEXPECTED(27, "get_IsGeneralAutofillEnabled")
    STANDIN_UNEXPECTED(29, "get_IsPinchZoomEnabled")
    STANDIN_UNEXPECTED(31, "get_IsSwipeNavigationEnabled")

    // Settings2..6 only up to the scenario's level.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The inherited version knows just IUnknown and one IID, hence this override. A single
        // pointer serves whichever level is granted, since each settings interface extends the
        // table of the one before.
        return answerQuery(iid, offers(iid), static_cast<ICoreWebView2Settings6*>(this), out);
    }

private:
    // Compares against maxLevel_: with `settings max 3` a query for level 4 is turned down
    // although the table has its slots.
    bool offers(REFIID iid) const;
    // BOOL is an int, so the journal shows the exact number passed: TRUE as 1, and another
    // non-zero value such as 5 as 5.
    HRESULT put(const char* method, BOOL value) { return journalCall(*this, method, std::to_string(value), S_OK); }
    int maxLevel_;
};

// The event kinds a web view raises, in the order of their handler lists.
enum HandlerKind {
    // Starts at 0 because the kinds index WebViewObject::handlers.
    WEB_RESOURCE_REQUESTED,
    NAVIGATION_STARTING,
    NAVIGATION_COMPLETED,
    NEW_WINDOW_REQUESTED,
    DOCUMENT_TITLE_CHANGED,
    PROCESS_FAILED,
    WEB_MESSAGE_RECEIVED,
    PERMISSION_REQUESTED,
    // Not an event but the number of kinds, 8, which sizes the handler array. It has to stay last,
    // so add a new kind above it.
    HANDLER_KINDS
};

// One AddWebResourceRequestedFilter registration. The pattern is copied, as the host's string need
// not outlive the call.
struct Filter {
    std::wstring pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
};

// Data members are public because the engine functions work on them directly. The slots missing
// from the list below, such as 3, 5 and 7, are the methods overridden by name; the three extra
// slots carry on from 58.
class WebViewObject final : public Object<ICoreWebView2> {
public:
    WebViewObject(Instance* owner, EnvironmentObject* creator)
        : Object("webview", IID_ICoreWebView2), instance(owner), environment(creator) {}
    // The scenario can withhold the object with `settings none` or limit its level with `settings
    // max`.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    // navigationRequested follows whether or not the call was accepted and is told which, whereas
    // reloadRequested follows success alone.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    // Each use ties a method to its handler type and its list. A wrong kind would still compile,
    // as addHandler takes a plain IUnknown*, and would file the handler under another event.
    STANDIN_ADD_HANDLER(add_NavigationStarting, ICoreWebView2NavigationStartingEventHandler, NAVIGATION_STARTING)
    STANDIN_ADD_HANDLER(add_NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, NAVIGATION_COMPLETED)
    STANDIN_ADD_HANDLER(add_PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, PERMISSION_REQUESTED)
    STANDIN_ADD_HANDLER(add_ProcessFailed, ICoreWebView2ProcessFailedEventHandler, PROCESS_FAILED)
    HRESULT STDMETHODCALLTYPE Reload() override;
    STANDIN_ADD_HANDLER(add_WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, WEB_MESSAGE_RECEIVED)
    STANDIN_ADD_HANDLER(add_NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, NEW_WINDOW_REQUESTED)
    STANDIN_ADD_HANDLER(add_DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler, DOCUMENT_TITLE_CHANGED)
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    // Registering a handler is just half of it: requests are also matched against the filters
    // added by the next method.
    STANDIN_ADD_HANDLER(add_WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, WEB_RESOURCE_REQUESTED)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    // The remove_ methods of the eight kept events are in this list too, so a host cannot withdraw
    // a handler; registrations last until releaseHandlers.
    STANDIN_UNEXPECTED(4, "get_Source")
    STANDIN_UNEXPECTED(6, "NavigateToString")
    STANDIN_UNEXPECTED(8, "remove_NavigationStarting")
    STANDIN_UNEXPECTED(9, "add_ContentLoading")
    STANDIN_UNEXPECTED(10, "remove_ContentLoading")
    STANDIN_UNEXPECTED(11, "add_SourceChanged")
    STANDIN_UNEXPECTED(12, "remove_SourceChanged")
    STANDIN_UNEXPECTED(13, "add_HistoryChanged")
    STANDIN_UNEXPECTED(14, "remove_HistoryChanged")
    STANDIN_UNEXPECTED(16, "remove_NavigationCompleted")
    STANDIN_UNEXPECTED(17, "add_FrameNavigationStarting")
    STANDIN_UNEXPECTED(18, "remove_FrameNavigationStarting")
    STANDIN_UNEXPECTED(19, "add_FrameNavigationCompleted")
    STANDIN_UNEXPECTED(20, "remove_FrameNavigationCompleted")
    STANDIN_UNEXPECTED(21, "add_ScriptDialogOpening")
    STANDIN_UNEXPECTED(22, "remove_ScriptDialogOpening")
    STANDIN_UNEXPECTED(24, "remove_PermissionRequested")
    STANDIN_UNEXPECTED(26, "remove_ProcessFailed")
    STANDIN_UNEXPECTED(27, "AddScriptToExecuteOnDocumentCreated")
    STANDIN_UNEXPECTED(28, "RemoveScriptToExecuteOnDocumentCreated")
    STANDIN_UNEXPECTED(29, "ExecuteScript")
    STANDIN_UNEXPECTED(30, "CapturePreview")
    STANDIN_UNEXPECTED(32, "PostWebMessageAsJson")
    STANDIN_UNEXPECTED(33, "PostWebMessageAsString")
    STANDIN_UNEXPECTED(35, "remove_WebMessageReceived")
    STANDIN_UNEXPECTED(36, "CallDevToolsProtocolMethod")
    STANDIN_UNEXPECTED(37, "get_BrowserProcessId")
    STANDIN_UNEXPECTED(38, "get_CanGoBack")
    STANDIN_UNEXPECTED(39, "get_CanGoForward")
    STANDIN_UNEXPECTED(40, "GoBack")
    STANDIN_UNEXPECTED(41, "GoForward")
    STANDIN_UNEXPECTED(42, "GetDevToolsProtocolEventReceiver")
    STANDIN_UNEXPECTED(43, "Stop")
    STANDIN_UNEXPECTED(45, "remove_NewWindowRequested")
    STANDIN_UNEXPECTED(47, "remove_DocumentTitleChanged")
    STANDIN_UNEXPECTED(49, "AddHostObjectToScript")
    STANDIN_UNEXPECTED(50, "RemoveHostObjectFromScript")
    STANDIN_UNEXPECTED(51, "OpenDevToolsWindow")
    STANDIN_UNEXPECTED(52, "add_ContainsFullScreenElementChanged")
    STANDIN_UNEXPECTED(53, "remove_ContainsFullScreenElementChanged")
    STANDIN_UNEXPECTED(54, "get_ContainsFullScreenElement")
    STANDIN_UNEXPECTED(56, "remove_WebResourceRequested")
    STANDIN_EXTRA_SLOT(58, "RemoveWebResourceRequestedFilter")
    STANDIN_EXTRA_SLOT(59, "add_WindowCloseRequested")
    STANDIN_EXTRA_SLOT(60, "remove_WindowCloseRequested")

    // Drops every handler, as the engine does when its controller closes.
    void releaseHandlers();
    // Decides from `filters` whether a request for this URL and context concerns the host; being
    // const, it changes nothing.
    bool filtered(const std::wstring& url, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;

    // Set at construction and shared with the controller and the environment; not a copy.
    Instance* instance;
    EnvironmentObject* environment;
    // Separate from Instance::closed, which covers just the first controller, so that a later
    // controller's web view has its own state.
    bool closed = false;
    // Null until a settings object has been made for this web view.
    SettingsObject* settings = nullptr;
    // One list per HandlerKind. The raw pointers manage no references by themselves, so taking and
    // releasing them must be done explicitly. The type is lost on storing; the kind tells which
    // handler interface to cast back to.
    std::vector<IUnknown*> handlers[HANDLER_KINDS];
    std::vector<Filter> filters;
    std::wstring title;
    std::wstring source;      // the URL of the last navigation
    // A step that runs later can compare the number it started with to this one: if navigation 1
    // is under way and Navigate raises the count to 2, the steps of 1 are out of date.
    unsigned navigation = 0;  // counts navigations; a later one supersedes the one in progress

private:
    // Shared end of the add_ methods, reached through STANDIN_ADD_HANDLER with the method's name
    // for the journal and the list to use.
    HRESULT addHandler(const char* method, HandlerKind kind, IUnknown* handler, EventToken* token);
    // A single counter for the web view, not one per kind. It begins at 1, so the first token
    // differs from a zero-initialized one.
    int64_t nextToken_ = 1;
};

//--- requests, responses and event arguments

class RequestObject final : public Object<ICoreWebView2WebResourceRequest> {
public:
    // Copies both strings, so the request does not depend on the caller's buffers.
    RequestObject(const std::wstring& uri, const std::wstring& method)
        : Object("request", IID_ICoreWebView2WebResourceRequest), uri_(uri), method_(method) {}
    // COM convention for a returned LPWSTR: the callee allocates it and the host frees it with
    // CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    // The declaration ends at get_Uri in slot 3, so the remaining methods are appended from 4.
    STANDIN_EXTRA_SLOT(4, "put_Uri")
    STANDIN_EXTRA_SLOT(5, "get_Method")
    STANDIN_EXTRA_SLOT(6, "put_Method")
    STANDIN_EXTRA_SLOT(7, "get_Content")
    STANDIN_EXTRA_SLOT(8, "put_Content")
    STANDIN_EXTRA_SLOT(9, "get_Headers")

private:
    std::wstring uri_;
    // The host has no working getter for this value, as get_Method in slot 5 answers as
    // unexpected.
    std::wstring method_;
};

// What the host answered to one request, as the engine read it back.
struct Answer {
    // Tells "no answer" apart from an answer whose fields happen to be 0 or empty.
    bool answered = false;
    int status = 0;
    std::string reason;
    std::string headers;
    // A std::string holds bytes with an explicit length, so binary content with zero bytes fits.
    std::string body;
};

class ResponseObject final : public Object<ICoreWebView2WebResourceResponse> {
public:
    // Made by CreateWebResourceResponse. For the host the object is opaque: it can just pass it
    // back, since none of its methods beyond IUnknown is implemented.
    ResponseObject(IStream* content, int status, LPCWSTR reason, LPCWSTR headers);
    // Reads the content from the stream's current position to its end, then lets the stream go.
    Answer readBack();
    // The declaration adds nothing to IUnknown, so the appended slots start right at 3.
    STANDIN_EXTRA_SLOT(3, "get_Content")
    STANDIN_EXTRA_SLOT(4, "put_Content")
    STANDIN_EXTRA_SLOT(5, "get_Headers")
    STANDIN_EXTRA_SLOT(6, "get_StatusCode")
    STANDIN_EXTRA_SLOT(7, "put_StatusCode")
    STANDIN_EXTRA_SLOT(8, "get_ReasonPhrase")
    STANDIN_EXTRA_SLOT(9, "put_ReasonPhrase")

private:
    // A raw COM pointer that this object has to release itself; readBack gives it up after
    // reading, so the content can be read once.
    IStream* content_;
    Answer answer_;
};

// Every event's arguments are named args#N; they are lent to the host for the Invoke.
class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    // The request is kept by pointer and must live as long as these arguments, while the URL is
    // copied.
    ResourceArgs(RequestObject* request, const std::wstring& url)
        : Object("args", IID_ICoreWebView2WebResourceRequestedEventArgs), request_(request), url_(url) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    // The outcome is kept as an Answer and not as the response object, so it can be read after the
    // Invoke. With GetDeferral in slot 6 unimplemented, the host has to call this before its
    // handler returns.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    STANDIN_UNEXPECTED(4, "get_Response")
    STANDIN_EXTRA_SLOT(6, "GetDeferral")
    STANDIN_EXTRA_SLOT(7, "get_ResourceContext")
    Answer answer;  // the last response put

private:
    RequestObject* request_;
    std::wstring url_;
};

class NavigationStartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    // `user` is what get_IsUserInitiated reports; it is fixed at construction.
    NavigationStartingArgs(const std::wstring& uri, bool user)
        : Object("args", IID_ICoreWebView2NavigationStartingEventArgs), uri_(uri), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override;
    // The decision ends up in the public `cancel`, which is false unless the host sets it, so a
    // handler that does nothing lets the navigation go on.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    STANDIN_UNEXPECTED(5, "get_IsRedirected")
    STANDIN_UNEXPECTED(6, "get_RequestHeaders")
    STANDIN_UNEXPECTED(7, "get_Cancel")
    STANDIN_EXTRA_SLOT(9, "get_NavigationId")
    bool cancel = false;

private:
    std::wstring uri_;
    bool user_;
};

class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
public:
    // The status is a plain int, so a scenario can supply numbers the host's enum has no name for.
    NavigationCompletedArgs(bool success, int status)
        : Object("args", IID_ICoreWebView2NavigationCompletedEventArgs), success_(success), status_(status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) override;
    STANDIN_EXTRA_SLOT(5, "get_NavigationId")

private:
    bool success_;
    int status_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowArgs(const std::wstring& uri, bool user)
        : Object("args", IID_ICoreWebView2NewWindowRequestedEventArgs), uri_(uri), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    // Leaves its result in `handled`, which starts false so that an untouched event reads as not
    // handled.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override;
    // put_NewWindow is refused as unexpected, so a host cannot supply its own web view for the new
    // window; put_Handled is the reply it has.
    STANDIN_UNEXPECTED(4, "put_NewWindow")
    STANDIN_UNEXPECTED(5, "get_NewWindow")
    STANDIN_UNEXPECTED(7, "get_Handled")
    STANDIN_EXTRA_SLOT(9, "GetDeferral")
    STANDIN_EXTRA_SLOT(10, "get_WindowFeatures")
    bool handled = false;

private:
    std::wstring uri_;
    bool user_;
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    // Takes any int, including kinds the enum does not name, to exercise a host's default case.
    explicit ProcessFailedArgs(int kind) : Object("args", IID_ICoreWebView2ProcessFailedEventArgs), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

private:
    int kind_;
};

class WebMessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // Copies the strings, so the arguments stay valid independently of the event they were built
    // from.
    WebMessageArgs(const std::wstring& source, const std::wstring& message, bool isString)
        : Object("args", IID_ICoreWebView2WebMessageReceivedEventArgs),
          source_(source),
          message_(message),
          isString_(isString) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    // May have to fail: isString_ records whether the page posted a string, and a JSON message has
    // none to give.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override;
    STANDIN_UNEXPECTED(4, "get_WebMessageAsJson")

private:
    std::wstring source_;
    std::wstring message_;
    bool isString_;
};

class PermissionArgs final : public Object<ICoreWebView2PermissionRequestedEventArgs> {
public:
    // `kind` is an int for the same reason as in ProcessFailedArgs: the scenario may use a number
    // outside the enum.
    PermissionArgs(const std::wstring& uri, int kind)
        : Object("args", IID_ICoreWebView2PermissionRequestedEventArgs), uri_(uri), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override;
    // The answer goes into `state`, which stays DEFAULT when the host does not decide. GetDeferral
    // is unimplemented, so the decision must come within the Invoke.
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override;
    STANDIN_UNEXPECTED(5, "get_IsUserInitiated")
    STANDIN_UNEXPECTED(6, "get_State")
    STANDIN_EXTRA_SLOT(8, "GetDeferral")
    int state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

private:
    std::wstring uri_;
    int kind_;
};

// DocumentTitleChanged has no arguments interface: a bare object.
class TitleArgs final : public Object<IUnknown> {
public:
    // With IID_IUnknown as the object's own IID, both comparisons in answers() are the same test.
    TitleArgs() : Object("args", IID_IUnknown) {}
};

//--- what the objects ask of the engine (engine.cpp)
// After CreateCoreWebView2Controller answered `result` (the completion follows S_OK only).
void controllerRequested(EnvironmentObject* environment,
                         Instance* instance,
                         HWND parent,
                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                         HRESULT result);
// After Navigate answered; `accepted` when it answered S_OK.
void navigationRequested(WebViewObject* webview, const std::wstring& uri, bool accepted);
// After Reload answered S_OK.
void reloadRequested(WebViewObject* webview);
// After put_Bounds answered S_OK.
void boundsGiven(Instance* instance, const RECT& bounds);
// After the first Close of the instance's first controller.
void controllerClosed(Instance* instance);
