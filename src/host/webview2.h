/*
 * Lets the host drive the browser engine through hand-declared vtables. Control starts at an entry
 * point that takes an environment handler; the environment passed to it creates a controller,
 * delivered to a second handler, and the controller hands out the web view. Event handlers are
 * then registered on the view, and each Invoke receives the view and, for most events, an
 * arguments object through which the program answers. The compiler cannot check the layout against
 * the engine, so the declaration order is the contract: a line added, removed or moved redirects
 * the calls after it to other methods.
 */
#pragma once
// The WebView2 binary interface as far as Schemora uses it, declared from the published slot
// orders and interface IDs (no SDK header is involved). Each interface lists its methods in slot
// order, IUnknown taking slots 0 to 2; a slot the program never calls is a placeholder named
// after its number, so that every method it does call sits at its real slot. Every method is
// __stdcall and returns an HRESULT; BOOL is the 32-bit Win32 type; strings handed out come from
// the COM task allocator. tests/unit/engine_abi_test.cpp pins every slot and every ID.
#include <windows.h>
#include <unknwn.h>
#include <objidl.h>
#include <stdint.h>

//--- values
typedef int COREWEBVIEW2_WEB_RESOURCE_CONTEXT;
// These aliases are all plain int, so the compiler does not object when a value of one kind is
// passed where another is expected, for instance a permission kind given to put_State.
typedef int COREWEBVIEW2_MOVE_FOCUS_REASON;
typedef int COREWEBVIEW2_PROCESS_FAILED_KIND;
typedef int COREWEBVIEW2_WEB_ERROR_STATUS;
typedef int COREWEBVIEW2_PERMISSION_KIND;
typedef int COREWEBVIEW2_PERMISSION_STATE;

const COREWEBVIEW2_WEB_RESOURCE_CONTEXT COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0;
// The window procedure passes this on WM_SETFOCUS, so keyboard input moves from the host window
// into the page without implying a Tab direction.
const COREWEBVIEW2_MOVE_FOCUS_REASON COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0;
// Once the browser process is gone, the controller and view that depended on it cannot be used
// again and new ones have to be created. The loss of a renderer alone leaves them in place, and
// Reload can bring the page back.
const COREWEBVIEW2_PROCESS_FAILED_KIND COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0;
const COREWEBVIEW2_PROCESS_FAILED_KIND COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1;
// No process has ended in this case: the renderer is not answering and may still recover.
const COREWEBVIEW2_PROCESS_FAILED_KIND COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2;
const COREWEBVIEW2_WEB_ERROR_STATUS COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0;
// A navigation also ends unsuccessfully when it is cancelled or replaced by another one, so
// get_IsSuccess returning false does not by itself mean that the page could not be loaded.
const COREWEBVIEW2_WEB_ERROR_STATUS COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14;
// The list of kinds is partial. The engine reports others by number through the same int, so code
// comparing with these two needs a branch for the rest.
const COREWEBVIEW2_PERMISSION_KIND COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2;
const COREWEBVIEW2_PERMISSION_KIND COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS = 7;
// Default leaves the decision to the engine, which may ask the user; allow grants the request
// without a prompt. Denying has no constant here.
const COREWEBVIEW2_PERMISSION_STATE COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0;
const COREWEBVIEW2_PERMISSION_STATE COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1;

// The SDK's EventRegistrationToken: 8 bytes, written by every add_* method.
struct EventToken {
    // Identifies a registration to the matching remove_* method. Those methods are all
    // placeholders here, so a handler added through these declarations cannot be taken off again
    // and must stay valid as long as the view can call it; StaticHandler objects meet that by
    // living as long as the process.
    int64_t value;
};

//--- interface IDs
// {B96D755E-0319-4E92-A296-23436F46A1FC} and so on: each written as a GUID initializer.
const IID IID_ICoreWebView2Environment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// A const object at namespace scope has internal linkage in C++, so several source files can
// include these definitions without clashing at link time. Each ID is also an object with a static
// address, which the OWN_IID reference parameter of StaticHandler requires.
const IID IID_ICoreWebView2EnvironmentOptions = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
const IID IID_ICoreWebView2Controller = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
const IID IID_ICoreWebView2 = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
const IID IID_ICoreWebView2Settings = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
const IID IID_ICoreWebView2Settings2 = {0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
const IID IID_ICoreWebView2Settings3 = {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
const IID IID_ICoreWebView2Settings4 = {0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
const IID IID_ICoreWebView2Settings5 = {0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
const IID IID_ICoreWebView2Settings6 = {0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
const IID IID_ICoreWebView2WebResourceRequestedEventArgs = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
const IID IID_ICoreWebView2WebResourceRequest = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
const IID IID_ICoreWebView2WebResourceResponse = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
const IID IID_ICoreWebView2NavigationStartingEventArgs = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
const IID IID_ICoreWebView2NavigationCompletedEventArgs = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
const IID IID_ICoreWebView2NewWindowRequestedEventArgs = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
const IID IID_ICoreWebView2ProcessFailedEventArgs = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
const IID IID_ICoreWebView2WebMessageReceivedEventArgs = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
const IID IID_ICoreWebView2PermissionRequestedEventArgs = {0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
// From here on the IDs belong to interfaces the program implements. StaticHandler compares the ID
// the engine asks for with one of them, so a wrong digit would make it answer E_NOINTERFACE to a
// legitimate query.
const IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
const IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
const IID IID_ICoreWebView2WebResourceRequestedEventHandler = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
const IID IID_ICoreWebView2NavigationStartingEventHandler = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
const IID IID_ICoreWebView2NavigationCompletedEventHandler = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
const IID IID_ICoreWebView2NewWindowRequestedEventHandler = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
const IID IID_ICoreWebView2DocumentTitleChangedEventHandler = {0xf5f2b923, 0x953e, 0x4042, {0x9f, 0x95, 0xf3, 0xa1, 0x18, 0xe1, 0xaf, 0xd4}};
const IID IID_ICoreWebView2ProcessFailedEventHandler = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
const IID IID_ICoreWebView2WebMessageReceivedEventHandler = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
const IID IID_ICoreWebView2PermissionRequestedEventHandler = {0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};

// The types refer to each other in a circle: the environment takes a controller handler, whose
// Invoke takes a controller. Pointers to incomplete types are enough to break it.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

// Give each method of an interface its own name: MSVC groups overloaded virtual methods together
// in the vtable, which would break the slot order.
#define WV2_METHOD(name) virtual HRESULT STDMETHODCALLTYPE name
// The number only forms the name; the position comes from the order of declaration. It must also
// differ from the numbers in base interfaces: writing 20 instead of 21 in ICoreWebView2Settings2
// would override the inherited slot20 rather than add a slot, and
// put_AreBrowserAcceleratorKeysEnabled would land at 23 instead of 24.
#define WV2_PLACEHOLDER(n) virtual HRESULT STDMETHODCALLTYPE slot##n() = 0

//--- handlers: implemented by the program, Invoke at slot 3
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Check errorCode before touching result. By the COM rule for input parameters the pointer is
    // only borrowed for the call, so an implementation that keeps the environment must call AddRef
    // on it.
    WV2_METHOD(Invoke)(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // Creation is asynchronous and needs the thread's message loop to run. The window is already
    // visible by then and receives messages, so the window procedure tests the controller for null
    // before using it.
    WV2_METHOD(Invoke)(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};
struct ICoreWebView2WebResourceRequestedEventArgs;
// In the event handlers, sender and args are borrowed for the length of the call. Whatever is
// needed later, such as a URI, has to be copied out before Invoke returns.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
// There is no arguments interface for a title change: the title is read from the web view.
struct ICoreWebView2DocumentTitleChangedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2ProcessFailedEventArgs;
// Closing the controller inside Invoke would tear down objects the engine is still using further
// up the stack. Posting WM_HOST_RESTART_ENGINE or WM_HOST_RELOAD_PAGE lets the call return first.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    WV2_METHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

//--- core objects
struct ICoreWebView2Environment : IUnknown {
    // A success code only says that creation has begun; the outcome reaches the handler later, and
    // it can still be a failure.
    WV2_METHOD(CreateCoreWebView2Controller)(HWND parentWindow,
                                             ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
    // The fields of VirtualAnswer fit these parameters: status, reason and headers can be passed
    // as they are, while body and length first have to be wrapped in a stream. The caller owns the
    // returned reference and releases it after put_Response.
    WV2_METHOD(CreateWebResourceResponse)(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                                          ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// Covers the window side of the engine: position, focus, visibility and shutdown. The page side is
// reached through get_CoreWebView2.
struct ICoreWebView2Controller : IUnknown {
    WV2_PLACEHOLDER(3);                                  // get_IsVisible
    WV2_METHOD(put_IsVisible)(BOOL isVisible) = 0;       // 4
    WV2_PLACEHOLDER(5);                                  // get_Bounds
    // The rectangle is in client coordinates of the parent window. WM_SIZE passes the result of
    // GetClientRect, so a client area of 1200 by 800 becomes {0, 0, 1200, 800}. The engine does
    // not follow the parent's size by itself, and without this call the page would keep its old
    // extent.
    WV2_METHOD(put_Bounds)(RECT bounds) = 0;             // 6, by value
    WV2_PLACEHOLDER(7);                                  // get_ZoomFactor
    WV2_PLACEHOLDER(8);                                  // put_ZoomFactor
    WV2_PLACEHOLDER(9);                                  // add_ZoomFactorChanged
    WV2_PLACEHOLDER(10);                                 // remove_ZoomFactorChanged
    WV2_PLACEHOLDER(11);                                 // SetBoundsAndZoomFactor
    WV2_METHOD(MoveFocus)(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
    WV2_PLACEHOLDER(13);                                 // add_MoveFocusRequested
    WV2_PLACEHOLDER(14);                                 // remove_MoveFocusRequested
    WV2_PLACEHOLDER(15);                                 // add_GotFocus
    WV2_PLACEHOLDER(16);                                 // remove_GotFocus
    WV2_PLACEHOLDER(17);                                 // add_LostFocus
    WV2_PLACEHOLDER(18);                                 // remove_LostFocus
    WV2_PLACEHOLDER(19);                                 // add_AcceleratorKeyPressed
    WV2_PLACEHOLDER(20);                                 // remove_AcceleratorKeyPressed
    WV2_PLACEHOLDER(21);                                 // get_ParentWindow
    WV2_PLACEHOLDER(22);                                 // put_ParentWindow
    // Moving the parent does not change the child's position relative to it, so the engine has to
    // be told on WM_MOVE; otherwise popups it places in screen coordinates could open at the old
    // position.
    WV2_METHOD(NotifyParentWindowPositionChanged)() = 0;  // 23
    // Ends the view at once instead of waiting for the last reference to go. Most calls on its
    // objects fail afterwards, so pointers still held should be released and not reused.
    WV2_METHOD(Close)() = 0;                              // 24
    // The returned view carries a reference that the caller must release.
    WV2_METHOD(get_CoreWebView2)(ICoreWebView2** coreWebView2) = 0;  // 25
};

// A changed setting generally takes effect with the next navigation, so the put_* calls belong
// before the first Navigate.
struct ICoreWebView2Settings : IUnknown {
    WV2_PLACEHOLDER(3);                                            // get_IsScriptEnabled
    WV2_PLACEHOLDER(4);                                            // put_IsScriptEnabled
    WV2_PLACEHOLDER(5);                                            // get_IsWebMessageEnabled
    WV2_PLACEHOLDER(6);                                            // put_IsWebMessageEnabled
    WV2_PLACEHOLDER(7);                                            // get_AreDefaultScriptDialogsEnabled
    WV2_PLACEHOLDER(8);                                            // put_AreDefaultScriptDialogsEnabled
    WV2_PLACEHOLDER(9);                                            // get_IsStatusBarEnabled
    WV2_METHOD(put_IsStatusBarEnabled)(BOOL enabled) = 0;          // 10
    WV2_PLACEHOLDER(11);                                           // get_AreDevToolsEnabled
    WV2_METHOD(put_AreDevToolsEnabled)(BOOL enabled) = 0;          // 12
    WV2_PLACEHOLDER(13);                                           // get_AreDefaultContextMenusEnabled
    WV2_METHOD(put_AreDefaultContextMenusEnabled)(BOOL enabled) = 0;  // 14
    WV2_PLACEHOLDER(15);                                           // get_AreHostObjectsAllowed
    // AddHostObjectToScript is a placeholder in ICoreWebView2, so these declarations offer no way
    // to publish an object to the page; messages from the page arrive through
    // add_WebMessageReceived instead.
    WV2_METHOD(put_AreHostObjectsAllowed)(BOOL allowed) = 0;       // 16
    WV2_PLACEHOLDER(17);                                           // get_IsZoomControlEnabled
    WV2_METHOD(put_IsZoomControlEnabled)(BOOL enabled) = 0;        // 18
    WV2_PLACEHOLDER(19);                                           // get_IsBuiltInErrorPageEnabled
    WV2_PLACEHOLDER(20);                                           // put_IsBuiltInErrorPageEnabled
};
// The later settings interfaces extend this chain one step at a time. An installed runtime may
// predate some of them, so each has to be requested with QueryInterface and its own ID; casting a
// base pointer could call past the end of an older vtable.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    WV2_PLACEHOLDER(21);  // get_UserAgent
    WV2_PLACEHOLDER(22);  // put_UserAgent
};
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    WV2_PLACEHOLDER(23);                                              // get_AreBrowserAcceleratorKeysEnabled
    // Concerns the browser's own shortcuts, such as F5 or Ctrl+P; text editing keys such as Ctrl+C
    // keep working when it is off.
    WV2_METHOD(put_AreBrowserAcceleratorKeysEnabled)(BOOL enabled) = 0;  // 24
};
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    WV2_PLACEHOLDER(25);                                          // get_IsPasswordAutosaveEnabled
    // Password saving and general autofill are separate switches: turning one off leaves the other
    // as it was.
    WV2_METHOD(put_IsPasswordAutosaveEnabled)(BOOL enabled) = 0;  // 26
    WV2_PLACEHOLDER(27);                                          // get_IsGeneralAutofillEnabled
    WV2_METHOD(put_IsGeneralAutofillEnabled)(BOOL enabled) = 0;   // 28
};
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    WV2_PLACEHOLDER(29);                                   // get_IsPinchZoomEnabled
    // Pinch gestures are not covered by put_IsZoomControlEnabled, which governs Ctrl with the
    // wheel or the plus and minus keys. Fixing the page scale takes both.
    WV2_METHOD(put_IsPinchZoomEnabled)(BOOL enabled) = 0;  // 30
};
// The numbering runs on through the chain: the base ends at 20, then the versions end at 22, 24,
// 28, 30 and 32. A pointer to this interface can therefore call every setter declared above.
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    WV2_PLACEHOLDER(31);                                         // get_IsSwipeNavigationEnabled
    WV2_METHOD(put_IsSwipeNavigationEnabled)(BOOL enabled) = 0;  // 32
};

// The declaration may stop at the last slot in use, because the program calls this interface and
// does not implement it: methods after slot 57 do not affect the earlier offsets. With 8-byte
// pointers on x64, slot 57 is read at byte 456 of the vtable.
struct ICoreWebView2 : IUnknown {
    WV2_METHOD(get_Settings)(ICoreWebView2Settings** settings) = 0;  // 3
    WV2_PLACEHOLDER(4);                                              // get_Source
    // Returns before the page has loaded; the outcome arrives through NavigationCompleted.
    // Handlers should be registered first, or early events of the navigation can be missed.
    WV2_METHOD(Navigate)(LPCWSTR uri) = 0;                           // 5
    WV2_PLACEHOLDER(6);                                              // NavigateToString
    WV2_METHOD(add_NavigationStarting)(ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;  // 7
    WV2_PLACEHOLDER(8);   // remove_NavigationStarting
    WV2_PLACEHOLDER(9);   // add_ContentLoading
    WV2_PLACEHOLDER(10);  // remove_ContentLoading
    WV2_PLACEHOLDER(11);  // add_SourceChanged
    WV2_PLACEHOLDER(12);  // remove_SourceChanged
    WV2_PLACEHOLDER(13);  // add_HistoryChanged
    WV2_PLACEHOLDER(14);  // remove_HistoryChanged
    WV2_METHOD(add_NavigationCompleted)(ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;  // 15
    WV2_PLACEHOLDER(16);  // remove_NavigationCompleted
    WV2_PLACEHOLDER(17);  // add_FrameNavigationStarting
    WV2_PLACEHOLDER(18);  // remove_FrameNavigationStarting
    WV2_PLACEHOLDER(19);  // add_FrameNavigationCompleted
    WV2_PLACEHOLDER(20);  // remove_FrameNavigationCompleted
    WV2_PLACEHOLDER(21);  // add_ScriptDialogOpening
    WV2_PLACEHOLDER(22);  // remove_ScriptDialogOpening
    WV2_METHOD(add_PermissionRequested)(ICoreWebView2PermissionRequestedEventHandler* handler, EventToken* token) = 0;  // 23
    WV2_PLACEHOLDER(24);  // remove_PermissionRequested
    WV2_METHOD(add_ProcessFailed)(ICoreWebView2ProcessFailedEventHandler* handler, EventToken* token) = 0;  // 25
    WV2_PLACEHOLDER(26);  // remove_ProcessFailed
    WV2_PLACEHOLDER(27);  // AddScriptToExecuteOnDocumentCreated
    WV2_PLACEHOLDER(28);  // RemoveScriptToExecuteOnDocumentCreated
    WV2_PLACEHOLDER(29);  // ExecuteScript
    WV2_PLACEHOLDER(30);  // CapturePreview
    // The page is requested again from its URL, so WebResourceRequested has to be answered once
    // more and the buffers behind virtualSite must still exist.
    WV2_METHOD(Reload)() = 0;  // 31
    WV2_PLACEHOLDER(32);  // PostWebMessageAsJson
    WV2_PLACEHOLDER(33);  // PostWebMessageAsString
    WV2_METHOD(add_WebMessageReceived)(ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;  // 34
    WV2_PLACEHOLDER(35);  // remove_WebMessageReceived
    WV2_PLACEHOLDER(36);  // CallDevToolsProtocolMethod
    WV2_PLACEHOLDER(37);  // get_BrowserProcessId
    WV2_PLACEHOLDER(38);  // get_CanGoBack
    WV2_PLACEHOLDER(39);  // get_CanGoForward
    WV2_PLACEHOLDER(40);  // GoBack
    WV2_PLACEHOLDER(41);  // GoForward
    WV2_PLACEHOLDER(42);  // GetDevToolsProtocolEventReceiver
    WV2_PLACEHOLDER(43);  // Stop
    WV2_METHOD(add_NewWindowRequested)(ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) = 0;  // 44
    WV2_PLACEHOLDER(45);  // remove_NewWindowRequested
    WV2_METHOD(add_DocumentTitleChanged)(ICoreWebView2DocumentTitleChangedEventHandler* handler, EventToken* token) = 0;  // 46
    WV2_PLACEHOLDER(47);  // remove_DocumentTitleChanged
    WV2_METHOD(get_DocumentTitle)(LPWSTR* title) = 0;  // 48
    WV2_PLACEHOLDER(49);  // AddHostObjectToScript
    WV2_PLACEHOLDER(50);  // RemoveHostObjectFromScript
    WV2_PLACEHOLDER(51);  // OpenDevToolsWindow
    WV2_PLACEHOLDER(52);  // add_ContainsFullScreenElementChanged
    WV2_PLACEHOLDER(53);  // remove_ContainsFullScreenElementChanged
    WV2_PLACEHOLDER(54);  // get_ContainsFullScreenElement
    WV2_METHOD(add_WebResourceRequested)(ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) = 0;  // 55
    WV2_PLACEHOLDER(56);  // remove_WebResourceRequested
    // Registering a handler is not enough: WebResourceRequested is raised only for URLs that match
    // a filter. The pattern accepts * as a wildcard, so the origin followed by * takes in the page
    // and the script alike.
    WV2_METHOD(AddWebResourceRequestedFilter)(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 57
};

//--- event arguments
struct ICoreWebView2WebResourceRequest : IUnknown {
    // The caller releases the string with CoTaskMemFree. No pointer in a VirtualAnswer refers to
    // the URL, so it can be freed as soon as answerVirtualRequest returns.
    WV2_METHOD(get_Uri)(LPWSTR* uri) = 0;  // 3
};
// The program only hands a response to the engine; it calls none of its methods.
struct ICoreWebView2WebResourceResponse : IUnknown {};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    WV2_METHOD(get_Request)(ICoreWebView2WebResourceRequest** request) = 0;       // 3
    WV2_PLACEHOLDER(4);                                                            // get_Response
    // Without a response the request goes on to the network, which is why an unknown path gets an
    // explicit 404 answer. No deferral method is declared here, so the response must be set before
    // Invoke returns.
    WV2_METHOD(put_Response)(ICoreWebView2WebResourceResponse* response) = 0;     // 5
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    WV2_METHOD(get_Uri)(LPWSTR* uri) = 0;                     // 3
    WV2_METHOD(get_IsUserInitiated)(BOOL* isUserInitiated) = 0;  // 4
    WV2_PLACEHOLDER(5);                                       // get_IsRedirected
    WV2_PLACEHOLDER(6);                                       // get_RequestHeaders
    WV2_PLACEHOLDER(7);                                       // get_Cancel
    // The decision has to be made before Invoke returns. Cancelling leaves the current document in
    // place.
    WV2_METHOD(put_Cancel)(BOOL cancel) = 0;                  // 8
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    WV2_METHOD(get_IsSuccess)(BOOL* isSuccess) = 0;                                 // 3
    // Describes the failure, so it is of use only when get_IsSuccess gives false.
    WV2_METHOD(get_WebErrorStatus)(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;  // 4
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    // This string belongs to the COM allocator, whereas the window procedure releases the text of
    // WM_HOST_OPEN_LINK with free. A URI meant for that message must be copied into a malloc
    // buffer first.
    WV2_METHOD(get_Uri)(LPWSTR* uri) = 0;                        // 3
    WV2_PLACEHOLDER(4);                                          // put_NewWindow
    WV2_PLACEHOLDER(5);                                          // get_NewWindow
    // Unless this is set to TRUE, the engine opens a window of its own for the request. Supplying
    // another view is not possible here, since put_NewWindow is a placeholder.
    WV2_METHOD(put_Handled)(BOOL handled) = 0;                   // 6
    WV2_PLACEHOLDER(7);                                          // get_Handled
    // The same getter sits at slot 4 in the navigation arguments, so the two interfaces cannot
    // share a declaration.
    WV2_METHOD(get_IsUserInitiated)(BOOL* isUserInitiated) = 0;  // 8
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    // The runtime can report kinds beyond the three named above, so a switch on the value needs a
    // default branch.
    WV2_METHOD(get_ProcessFailedKind)(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // 3
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // Gives the URI of the document that posted the message, so a receiver can compare it with the
    // virtual origin before acting on the text.
    WV2_METHOD(get_Source)(LPWSTR* source) = 0;               // 3
    WV2_PLACEHOLDER(4);                                       // get_WebMessageAsJson
    // Fails when the page posted something other than a string, such as an object; test the result
    // before reading the pointer.
    WV2_METHOD(TryGetWebMessageAsString)(LPWSTR* message) = 0;  // 5
};

struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    WV2_METHOD(get_Uri)(LPWSTR* uri) = 0;                                      // 3
    WV2_METHOD(get_PermissionKind)(COREWEBVIEW2_PERMISSION_KIND* kind) = 0;    // 4
    WV2_PLACEHOLDER(5);                                                        // get_IsUserInitiated
    WV2_PLACEHOLDER(6);                                                        // get_State
    WV2_METHOD(put_State)(COREWEBVIEW2_PERMISSION_STATE state) = 0;            // 7
};

//--- environment options: implemented by a loader, read by the runtime
struct ICoreWebView2EnvironmentOptions : IUnknown {
    // The runtime frees what a string getter returns, so an implementation must hand out a fresh
    // CoTaskMemAlloc copy on each call, not a literal or its own buffer.
    WV2_METHOD(get_AdditionalBrowserArguments)(LPWSTR* value) = 0;           // 3
    WV2_METHOD(put_AdditionalBrowserArguments)(LPCWSTR value) = 0;           // 4
    WV2_METHOD(get_Language)(LPWSTR* value) = 0;                             // 5
    WV2_METHOD(put_Language)(LPCWSTR value) = 0;                             // 6
    WV2_METHOD(get_TargetCompatibleBrowserVersion)(LPWSTR* value) = 0;       // 7
    WV2_METHOD(put_TargetCompatibleBrowserVersion)(LPCWSTR value) = 0;       // 8
    WV2_METHOD(get_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL* allow) = 0;  // 9
    WV2_METHOD(put_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL allow) = 0;   // 10
};

#undef WV2_METHOD
#undef WV2_PLACEHOLDER

//--- entry points: extern "C" __stdcall, undecorated on x64
// WebView2Loader.dll
typedef HRESULT(STDMETHODCALLTYPE* GetAvailableCoreWebView2BrowserVersionStringFn)(PCWSTR browserExecutableFolder,
                                                                                   LPWSTR* versionInfo);
// As a function pointer type it is resolved at run time, so a missing loader need not keep the
// process from starting. A success code means only that creation has begun; the environment
// arrives in the handler.
typedef HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2EnvironmentWithOptionsFn)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
// EmbeddedBrowserWebView.dll of the runtime; runtimeType 0 for an installed runtime, 1 for a
// fixed-version folder.
typedef HRESULT(STDMETHODCALLTYPE* CreateWebViewEnvironmentWithOptionsInternalFn)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
