// The methods of the engine objects: each journals the call with its arguments and result.
#include "objects.h"

namespace {

// Answers the host's WebView2 calls from the instance's plan and state instead of a browser, and
// journals each of them. A call on the controller or web view is typically checked for being
// closed first, then for a refusal by the plan, then for bad arguments, and only then takes
// effect. Consequences such as a navigation are passed on to functions like navigationRequested.
// Responses made by the environment are remembered in one shared list, through which put_Response
// recognises them and reads their content back.
std::vector<ResponseObject*>& responses() {
    // On the heap and never destroyed, so the list stays valid during process shutdown. Entries
    // are not removed, which lets the same response be put more than once.
    static std::vector<ResponseObject*>* all = new std::vector<ResponseObject*>();
    return *all;
}

// The text in the journal is read from the handed-out copy, so it shows what the host will see. If
// the allocation failed, that pointer is null and the text is empty.
HRESULT giveString(const Tracked& object, const char* method, const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return journalCall(object, method, "", E_POINTER);
    *out = handOutString(text);
    HRESULT result = *out != nullptr ? S_OK : E_OUTOFMEMORY;
    return journalCall(object, method, "", result, quoted(utf8Of(*out)));
}

// Serves BOOL and enum out parameters alike, which relies on pointers to both being accepted as
// int*.
HRESULT giveNumber(const Tracked& object, const char* method, int value, int* out) {
    if (out == nullptr) return journalCall(object, method, "", E_POINTER);
    *out = value;
    return journalCall(object, method, "", S_OK, std::to_string(value));
}

// Whether `text` matches `pattern`, where * stands for any run of characters.
bool wildcardMatch(const wchar_t* pattern, const wchar_t* text) {
    // star is the last * seen and resume the place in the text where its run now ends. A mismatch
    // lengthens that run by one character and retries. With a*bc and abxbc, b matches but c meets
    // x; the run grows to b, then to bx, and bc fits the rest.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*text != L'\0') {
        // Tested before the plain comparison, so that a * in the pattern stays a wildcard even
        // when the text has a * at that place.
        if (*pattern == L'*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == *text) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            // Going back to the last * is enough: a longer run for an earlier one can't match
            // anything that the last one couldn't.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be stars, each standing for
    // nothing: a* matches a, but a*b doesn't.
    while (*pattern == L'*')
        ++pattern;
    return *pattern == L'\0';
}

}  // namespace

//--- environment

HRESULT EnvironmentObject::CreateCoreWebView2Controller(
    HWND parentWindow,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    HRESULT result = S_OK;
    if (handler == nullptr)
        result = E_INVALIDARG;
    else if (instance_->plan.controller == Delivery::FailAtOnce)
        result = E_FAIL;
    // Journaled before controllerRequested runs, so the call's own line comes ahead of whatever
    // follows from it.
    journalCall(*this, "CreateCoreWebView2Controller",
                "parent=" + hexPointer(parentWindow) + " handler=" + hexPointer(handler), result);
    // Whether the user already sees the parent, as the host must show it before any engine exists.
    journal(std::string("controller-parent visible=") + (IsWindowVisible(parentWindow) ? "1" : "0") +
            " maximised=" + (IsZoomed(parentWindow) ? "1" : "0"));
    // Called for a refused request too; the result goes along so that the receiver can tell, and
    // the handler may be null then.
    controllerRequested(this, instance_, parentWindow, handler, result);
    return result;
}

HRESULT EnvironmentObject::CreateWebResourceResponse(IStream* content,
                                                     int statusCode,
                                                     LPCWSTR reasonPhrase,
                                                     LPCWSTR headers,
                                                     ICoreWebView2WebResourceResponse** response) {
    // Put together before the checks, so that a refused call is journaled with the same details as
    // a successful one.
    std::string arguments = "content=" + (content == nullptr ? std::string("null") : hexPointer(content)) +
                            " status=" + std::to_string(statusCode) + " reason=" + quoted(reasonPhrase) +
                            " headers=" + quoted(headers);
    if (response == nullptr) return journalCall(*this, "CreateWebResourceResponse", arguments, E_POINTER);
    *response = nullptr;
    if (instance_->refuses("CreateWebResourceResponse"))
        return journalCall(*this, "CreateWebResourceResponse", arguments, E_FAIL);
    ResponseObject* created = new ResponseObject(content, statusCode, reasonPhrase, headers);
    // put_Response accepts only pointers found in this list, so a response must be entered before
    // the host gets it.
    responses().push_back(created);
    *response = created->handOut();
    return journalCall(*this, "CreateWebResourceResponse", arguments, S_OK, created->name());
}

//--- controller

HRESULT ControllerObject::simpleCall(const char* method, const std::string& arguments) {
    // A closed controller answers CLOSED_RESULT even if the plan would refuse the call. The method
    // name serves both as the journal text and as the question put to the plan.
    HRESULT result = closed_ ? CLOSED_RESULT : instance_->refuses(method) ? E_FAIL : S_OK;
    return journalCall(*this, method, arguments, result);
}

HRESULT ControllerObject::put_IsVisible(BOOL isVisible) {
    return simpleCall("put_IsVisible", std::to_string(isVisible));
}

HRESULT ControllerObject::put_Bounds(RECT bounds) {
    HRESULT result = simpleCall("put_Bounds", rectText(bounds));
    // Bounds from a closed or refused call must not reach the instance, since the host was told
    // that they failed.
    if (result == S_OK) boundsGiven(instance_, bounds);
    return result;
}

HRESULT ControllerObject::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    return simpleCall("MoveFocus", std::to_string(reason));
}

HRESULT ControllerObject::NotifyParentWindowPositionChanged() {
    return simpleCall("NotifyParentWindowPositionChanged", "");
}

HRESULT ControllerObject::Close() {
    // Noted before closed_ is set: a repeated Close is journaled and gives S_OK, but releases and
    // reports nothing again.
    bool first = !closed_;
    closed_ = true;
    journalCall(*this, "Close", "", S_OK);
    if (first && webview_ != nullptr) {
        // Marked closed before the handlers are released, because a Release runs host code, and a
        // call it makes on the web view must already be turned down.
        webview_->closed = true;
        webview_->releaseHandlers();
    }
    // Only the instance's current controller closes the instance; closing another one ends just
    // that controller and its web view.
    if (first && instance_->controller == this) {
        instance_->closed = true;
        controllerClosed(instance_);
    }
    return S_OK;
}

HRESULT ControllerObject::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    if (coreWebView2 == nullptr) return journalCall(*this, "get_CoreWebView2", "", E_POINTER);
    *coreWebView2 = nullptr;
    if (closed_) return journalCall(*this, "get_CoreWebView2", "", CLOSED_RESULT);
    if (instance_->plan.webview == WebViewMode::Fail) return journalCall(*this, "get_CoreWebView2", "", E_FAIL);
    // Success with a null web view is a case of its own: the host sees S_OK and has to check the
    // pointer as well.
    if (instance_->plan.webview == WebViewMode::None) return journalCall(*this, "get_CoreWebView2", "", S_OK, "null");
    // Made on the first request and then kept, so each later call gives the same web view and its
    // reference count covers all of them.
    if (webview_ == nullptr) {
        webview_ = new WebViewObject(instance_, environment_);
        // A web view of any other controller is not made known to the instance.
        if (instance_->controller == this) instance_->webview = webview_;
    }
    *coreWebView2 = webview_->handOut();
    return journalCall(*this, "get_CoreWebView2", "", S_OK, webview_->name());
}

//--- settings

bool SettingsObject::offers(REFIID iid) const {
    // Ordered by version, with level 1, the interface without a number, at index 0. If maxLevel_
    // is 3, Settings3 is offered and Settings4 is not.
    const IID* levels[] = {&IID_ICoreWebView2Settings,  &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                           &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6};
    if (IsEqualIID(iid, IID_IUnknown)) return true;
    for (int level = 1; level <= 6; ++level)
        if (IsEqualIID(iid, *levels[level - 1])) return level <= maxLevel_;
    return false;
}

//--- web view

HRESULT WebViewObject::get_Settings(ICoreWebView2Settings** out) {
    if (out == nullptr) return journalCall(*this, "get_Settings", "", E_POINTER);
    *out = nullptr;
    if (closed) return journalCall(*this, "get_Settings", "", CLOSED_RESULT);
    if (instance->plan.settingsNone) return journalCall(*this, "get_Settings", "", E_FAIL);
    // One settings object per web view, made on first use; settingsMax fixes the highest interface
    // version it will offer.
    if (settings == nullptr) settings = new SettingsObject(instance->plan.settingsMax);
    *out = settings->handOut();
    return journalCall(*this, "get_Settings", "", S_OK, settings->name());
}

HRESULT WebViewObject::Navigate(LPCWSTR uri) {
    HRESULT result = closed                          ? CLOSED_RESULT
                     : instance->refuses("Navigate") ? E_FAIL
                     : uri == nullptr                ? E_INVALIDARG
                                                     : S_OK;
    // The clock entry comes before the call's own line and is written for failed calls as well.
    journalClock("navigate");
    journalCall(*this, "Navigate", quoted(uri), result);
    // Failed navigations are reported too, with the flag false. A null address is replaced by an
    // empty string, as a wstring can't be built from null.
    navigationRequested(this, uri == nullptr ? std::wstring() : std::wstring(uri), result == S_OK);
    return result;
}

HRESULT WebViewObject::Reload() {
    HRESULT result = closed ? CLOSED_RESULT : instance->refuses("Reload") ? E_FAIL : S_OK;
    journalCall(*this, "Reload", "", result);
    // Unlike Navigate, a failed reload is not passed on at all.
    if (result == S_OK) reloadRequested(this);
    return result;
}

HRESULT WebViewObject::get_DocumentTitle(LPWSTR* out) {
    // Cleared first so that the closed and refused answers leave null behind. A null out is
    // reported as E_POINTER only if neither of those applies, by giveString.
    if (out != nullptr) *out = nullptr;
    if (closed) return journalCall(*this, "get_DocumentTitle", "", CLOSED_RESULT);
    if (instance->refuses("get_DocumentTitle")) return journalCall(*this, "get_DocumentTitle", "", E_FAIL);
    return giveString(*this, "get_DocumentTitle", title, out);
}

HRESULT WebViewObject::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) {
    std::string arguments = quoted(uri) + " " + std::to_string(resourceContext);
    HRESULT result = closed                                               ? CLOSED_RESULT
                     : instance->refuses("AddWebResourceRequestedFilter") ? E_FAIL
                     : uri == nullptr                                     ? E_INVALIDARG
                                                                          : S_OK;
    // Duplicates are kept; filtered stops at the first match, so they don't change its answer.
    if (result == S_OK) filters.push_back(Filter{uri, resourceContext});
    return journalCall(*this, "AddWebResourceRequestedFilter", arguments, result);
}

HRESULT WebViewObject::addHandler(const char* method, HandlerKind kind, IUnknown* handler, EventToken* token) {
    std::string arguments = "handler=" + hexPointer(handler);
    HRESULT result = closed                      ? CLOSED_RESULT
                     : instance->refuses(method) ? E_FAIL
                     : handler == nullptr        ? E_INVALIDARG
                     : token == nullptr          ? E_POINTER
                                                 : S_OK;
    // A failed registration takes no reference and leaves the token as it was.
    if (result != S_OK) return journalCall(*this, method, arguments, result);
    // The list holds this reference until releaseHandlers gives it back; without it the host could
    // free the handler while it is still registered.
    handler->AddRef();
    handlers[kind].push_back(handler);
    // One counter serves all kinds of event, so a token is not repeated within a web view.
    token->value = nextToken_++;
    return journalCall(*this, method, arguments, S_OK, "token=" + std::to_string(token->value));
}

void WebViewObject::releaseHandlers() {
    // Taken by reference, so that the clearing below empties the real lists and a second call has
    // nothing left to release.
    for (std::vector<IUnknown*>& list : handlers) {
        for (IUnknown* handler : list)
            handler->Release();
        list.clear();
    }
}

// A single filter must match both context and address; matches from two filters don't add up.
// Without filters the answer is false.
bool WebViewObject::filtered(const std::wstring& url, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
    for (const Filter& filter : filters)
        if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
            wildcardMatch(filter.pattern.c_str(), url.c_str()))
            return true;
    return false;
}

//--- requests and responses

HRESULT RequestObject::get_Uri(LPWSTR* uri) {
    return giveString(*this, "get_Uri", uri_, uri);
}

ResponseObject::ResponseObject(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
    : Object("response", IID_ICoreWebView2WebResourceResponse), content_(content) {
    // The content is read only in readBack, perhaps after the host has dropped its own reference,
    // so one is held until then.
    if (content_ != nullptr) content_->AddRef();
    answer_.answered = true;
    answer_.status = status;
    answer_.reason = utf8Of(reason);
    answer_.headers = utf8Of(headers);
}

// The first call drains the stream into the stored answer and lets go of it. Later calls find
// content_ null and return the same answer, body included, as the stream would by then be at its
// end.
Answer ResponseObject::readBack() {
    if (content_ == nullptr) return answer_;
    char buffer[65536];
    for (;;) {
        ULONG got = 0;
        HRESULT result = content_->Read(buffer, sizeof buffer, &got);
        // Read may report the end as S_FALSE, which is not a failure, so the end is recognised by
        // 0 bytes. A body of 150000 bytes can arrive as 65536, 65536 and 18928, then 0. A shorter
        // read in between doesn't end the loop.
        if (FAILED(result) || got == 0) break;
        answer_.body.append(buffer, got);
    }
    content_->Release();
    content_ = nullptr;
    return answer_;
}

HRESULT ResourceArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    if (request == nullptr) return journalCall(*this, "get_Request", "", E_POINTER);
    *request = request_->handOut();
    return journalCall(*this, "get_Request", "", S_OK, request_->name());
}

HRESULT ResourceArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    if (response == nullptr) {
        // Putting null withdraws an answer given earlier.
        answer = Answer();
        return journalCall(*this, "put_Response", "null", S_OK);
    }
    ResponseObject* ours = nullptr;
    // Each candidate is cast to the interface first, so that the same kind of pointer is compared.
    // The host's pointer is only compared and not called, so a foreign object is left untouched.
    for (ResponseObject* candidate : responses())
        if (static_cast<ICoreWebView2WebResourceResponse*>(candidate) == response) ours = candidate;
    // A foreign response is turned down and an answer put earlier stays in force.
    if (ours == nullptr) return journalCall(*this, "put_Response", "foreign=" + hexPointer(response), E_INVALIDARG);
    // Journaled before readBack, because reading calls into the host's stream and whatever that
    // journals belongs after this line.
    journalCall(*this, "put_Response", ours->name(), S_OK);
    answer = ours->readBack();
    // The body goes to a file of its own to keep the entry on one line. Its length comes from
    // memory and so holds even when the file is "none" or "unwritten".
    journal("answer url=" + quoted(utf8Of(url_.c_str())) + " status=" + std::to_string(answer.status) +
            " reason=" + quoted(answer.reason) + " headers=" + quoted(answer.headers) +
            " body=" + writeBodyFile(answer.body) + " length=" + std::to_string(answer.body.size()));
    return S_OK;
}

//--- event arguments

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
    return giveString(*this, "get_Uri", uri_, uri);
}

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* isUserInitiated) {
    return giveNumber(*this, "get_IsUserInitiated", user_ ? TRUE : FALSE, isUserInitiated);
}

HRESULT NavigationStartingArgs::put_Cancel(BOOL value) {
    // Any nonzero value cancels and a later FALSE takes it back; the journal shows the raw number.
    cancel = value != FALSE;
    return journalCall(*this, "put_Cancel", std::to_string(value), S_OK);
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* isSuccess) {
    return giveNumber(*this, "get_IsSuccess", success_ ? TRUE : FALSE, isSuccess);
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) {
    return giveNumber(*this, "get_WebErrorStatus", status_, webErrorStatus);
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) {
    return giveString(*this, "get_Uri", uri_, uri);
}

HRESULT NewWindowArgs::put_Handled(BOOL value) {
    handled = value != FALSE;
    return journalCall(*this, "put_Handled", std::to_string(value), S_OK);
}

HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* isUserInitiated) {
    return giveNumber(*this, "get_IsUserInitiated", user_ ? TRUE : FALSE, isUserInitiated);
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    return giveNumber(*this, "get_ProcessFailedKind", kind_, kind);
}

HRESULT WebMessageArgs::get_Source(LPWSTR* source) {
    return giveString(*this, "get_Source", source_, source);
}

HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* message) {
    // Only a message that is a string is handed out. Otherwise the host gets E_INVALIDARG and a
    // null pointer, even if it passed no place for the text.
    if (isString_) return giveString(*this, "TryGetWebMessageAsString", message_, message);
    if (message != nullptr) *message = nullptr;
    return journalCall(*this, "TryGetWebMessageAsString", "", E_INVALIDARG);
}

HRESULT PermissionArgs::get_Uri(LPWSTR* uri) {
    return giveString(*this, "get_Uri", uri_, uri);
}

HRESULT PermissionArgs::get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) {
    return giveNumber(*this, "get_PermissionKind", kind_, kind);
}

HRESULT PermissionArgs::put_State(COREWEBVIEW2_PERMISSION_STATE value) {
    // Stored as given, without a range check; the last call wins.
    state = value;
    return journalCall(*this, "put_State", std::to_string(value), S_OK);
}
