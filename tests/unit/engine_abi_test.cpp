// Pins the engine declarations in host/webview2.h to the published binary interface: every
// method the program calls reaches its slot, and every interface ID is the published one.
//
// Each call goes through an object whose vtable is a table of numbered thunks; the thunk that
// runs records its number. On x64 there is one calling convention and the caller owns the
// argument space, so a thunk may ignore the arguments it is given.
#include "host/webview2.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// The one channel between the thunks and the tests: a thunk writes its number here and the test
// reads it after the call. -1 means that no thunk has run, which no slot number can be mistaken
// for.
int slotReached = -1;

// Each N makes a separate function, whose number is fixed when it is compiled. The single
// parameter is the object pointer that a COM call passes first; whatever else the caller passes is
// left unread.
template <int N>
HRESULT STDMETHODCALLTYPE thunk(void*) {
    slotReached = N;
    // S_OK is 0, so a caller whose declared result is a count, as with Release, simply sees 0.
    return S_OK;
}

// The common type that lets all thunks share one array. The tests never call through it: they call
// through the interface's own declaration, and that is what picks the entry.
typedef HRESULT(STDMETHODCALLTYPE* Thunk)(void*);

// Turns a list of numbers into a static array of thunks, one for each number in the order given.
// The array is static, so a pointer to it stays good for the whole run.
template <int... N>
struct ThunkTable {
    static const Thunk entries[sizeof...(N)];
};
// The pack expands to &thunk<0>, &thunk<1> and so on, so with the sequence 0, 1, 2... the index of
// an entry equals the number its thunk records. The tests rest on that equality.
template <int... N>
const Thunk ThunkTable<N...>::entries[sizeof...(N)] = {&thunk<N>...};

// The argument is there only for its type, from which the compiler deduces N...; its value is not
// used.
template <int... N>
const Thunk* thunkTable(std::integer_sequence<int, N...>) {
    return ThunkTable<N...>::entries;
}

// An object that is nothing but a pointer to 64 numbered thunks.
struct NumberedObject {
    // The sequence runs from 0 to 63. The highest slot in the cases is 57, so there is room to
    // spare; a case for slot 64 or above would read past the table, and the count here must grow
    // first.
    const Thunk* vtable = thunkTable(std::make_integer_sequence<int, 64>());
};

// Through a volatile pointer, so that the compiler cannot see which object it calls.
template <typename Interface>
Interface* as(NumberedObject* object) {
    // The cast works because a COM interface pointer leads to an object that begins with its
    // vtable pointer, and NumberedObject has just that. Only virtual calls may be made on the
    // result, as there is no other state behind it.
    Interface* volatile hidden = reinterpret_cast<Interface*>(object);
    return hidden;
}

// One method and the slot it must reach. Slots count from 0 and IUnknown takes 0 to 2
// (QueryInterface, AddRef, Release), so the first method an interface declares for itself is at 3.
struct SlotCase {
    const char* method;
    int slot;  // from the published table
    // Makes the call through the interface as the header declares it. Results are dropped and
    // arguments are fillers, because only the slot reached is of interest.
    std::function<void(NumberedObject*)> call;
};

class EngineSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(EngineSlots, MethodReachesItsPublishedSlot) {
    NumberedObject object;
    // Cleared before each call, so that a number left by an earlier case cannot pass for this
    // one's.
    slotReached = -1;
    GetParam().call(&object);
    // A method missing from the header, or declared out of order, shifts those after it: without
    // get_Bounds at 5, for example, put_Bounds would land on 5 and not on 6.
    EXPECT_EQ(slotReached, GetParam().slot) << GetParam().method;
}

// Any rectangle will do for the slot case, as the thunk does not read it. How the value itself
// arrives is checked in PutBoundsPassesTheRectangleByValue.
const RECT SOME_RECT = {1, 2, 3, 4};

// A property takes two slots, the getter before the setter. The base settings interface fills 3 to
// 20 with nine properties, Settings2 adds 21 and 22, and Settings3 adds 23 and 24, which puts its
// setter at 24. Settings2 has no row of its own, but leaving out one of its slots would move the
// rows for Settings3 to Settings6. A method newly called by the program needs a row here.
const SlotCase SLOT_CASES[] = {
    // environment
    {"Environment.CreateCoreWebView2Controller", 3,
     [](NumberedObject* o) { as<ICoreWebView2Environment>(o)->CreateCoreWebView2Controller(nullptr, nullptr); }},
    {"Environment.CreateWebResourceResponse", 4,
     [](NumberedObject* o) {
         // The null stream, the status and the empty strings go unread: no response is created,
         // and the thunk only notes that slot 4 was reached.
         as<ICoreWebView2Environment>(o)->CreateWebResourceResponse(nullptr, 200, L"", L"", nullptr);
     }},
    // controller
    {"Controller.put_IsVisible", 4, [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->put_IsVisible(TRUE); }},
    {"Controller.put_Bounds", 6, [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->put_Bounds(SOME_RECT); }},
    {"Controller.MoveFocus", 12, [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->MoveFocus(0); }},
    {"Controller.NotifyParentWindowPositionChanged", 23,
     [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->NotifyParentWindowPositionChanged(); }},
    {"Controller.Close", 24, [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->Close(); }},
    {"Controller.get_CoreWebView2", 25,
     [](NumberedObject* o) { as<ICoreWebView2Controller>(o)->get_CoreWebView2(nullptr); }},
    // web view
    {"WebView.get_Settings", 3, [](NumberedObject* o) { as<ICoreWebView2>(o)->get_Settings(nullptr); }},
    {"WebView.Navigate", 5, [](NumberedObject* o) { as<ICoreWebView2>(o)->Navigate(L""); }},
    {"WebView.add_NavigationStarting", 7,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_NavigationStarting(nullptr, nullptr); }},
    {"WebView.add_NavigationCompleted", 15,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_NavigationCompleted(nullptr, nullptr); }},
    {"WebView.add_PermissionRequested", 23,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_PermissionRequested(nullptr, nullptr); }},
    {"WebView.add_ProcessFailed", 25,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_ProcessFailed(nullptr, nullptr); }},
    {"WebView.Reload", 31, [](NumberedObject* o) { as<ICoreWebView2>(o)->Reload(); }},
    {"WebView.add_WebMessageReceived", 34,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_WebMessageReceived(nullptr, nullptr); }},
    {"WebView.add_NewWindowRequested", 44,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_NewWindowRequested(nullptr, nullptr); }},
    {"WebView.add_DocumentTitleChanged", 46,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_DocumentTitleChanged(nullptr, nullptr); }},
    {"WebView.get_DocumentTitle", 48, [](NumberedObject* o) { as<ICoreWebView2>(o)->get_DocumentTitle(nullptr); }},
    {"WebView.add_WebResourceRequested", 55,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->add_WebResourceRequested(nullptr, nullptr); }},
    {"WebView.AddWebResourceRequestedFilter", 57,
     [](NumberedObject* o) { as<ICoreWebView2>(o)->AddWebResourceRequestedFilter(L"", 0); }},
    // settings, each later interface after all of its base's slots
    {"Settings.put_IsStatusBarEnabled", 10,
     [](NumberedObject* o) { as<ICoreWebView2Settings>(o)->put_IsStatusBarEnabled(FALSE); }},
    {"Settings.put_AreDevToolsEnabled", 12,
     [](NumberedObject* o) { as<ICoreWebView2Settings>(o)->put_AreDevToolsEnabled(FALSE); }},
    {"Settings.put_AreDefaultContextMenusEnabled", 14,
     [](NumberedObject* o) { as<ICoreWebView2Settings>(o)->put_AreDefaultContextMenusEnabled(FALSE); }},
    {"Settings.put_AreHostObjectsAllowed", 16,
     [](NumberedObject* o) { as<ICoreWebView2Settings>(o)->put_AreHostObjectsAllowed(FALSE); }},
    {"Settings.put_IsZoomControlEnabled", 18,
     [](NumberedObject* o) { as<ICoreWebView2Settings>(o)->put_IsZoomControlEnabled(FALSE); }},
    {"Settings3.put_AreBrowserAcceleratorKeysEnabled", 24,
     [](NumberedObject* o) { as<ICoreWebView2Settings3>(o)->put_AreBrowserAcceleratorKeysEnabled(FALSE); }},
    {"Settings4.put_IsPasswordAutosaveEnabled", 26,
     [](NumberedObject* o) { as<ICoreWebView2Settings4>(o)->put_IsPasswordAutosaveEnabled(FALSE); }},
    {"Settings4.put_IsGeneralAutofillEnabled", 28,
     [](NumberedObject* o) { as<ICoreWebView2Settings4>(o)->put_IsGeneralAutofillEnabled(FALSE); }},
    {"Settings5.put_IsPinchZoomEnabled", 30,
     [](NumberedObject* o) { as<ICoreWebView2Settings5>(o)->put_IsPinchZoomEnabled(FALSE); }},
    {"Settings6.put_IsSwipeNavigationEnabled", 32,
     [](NumberedObject* o) { as<ICoreWebView2Settings6>(o)->put_IsSwipeNavigationEnabled(FALSE); }},
    // event arguments
    {"WebResourceRequestedArgs.get_Request", 3,
     [](NumberedObject* o) { as<ICoreWebView2WebResourceRequestedEventArgs>(o)->get_Request(nullptr); }},
    {"WebResourceRequestedArgs.put_Response", 5,
     [](NumberedObject* o) { as<ICoreWebView2WebResourceRequestedEventArgs>(o)->put_Response(nullptr); }},
    {"WebResourceRequest.get_Uri", 3,
     [](NumberedObject* o) { as<ICoreWebView2WebResourceRequest>(o)->get_Uri(nullptr); }},
    {"NavigationStartingArgs.get_Uri", 3,
     [](NumberedObject* o) { as<ICoreWebView2NavigationStartingEventArgs>(o)->get_Uri(nullptr); }},
    {"NavigationStartingArgs.get_IsUserInitiated", 4,
     [](NumberedObject* o) { as<ICoreWebView2NavigationStartingEventArgs>(o)->get_IsUserInitiated(nullptr); }},
    {"NavigationStartingArgs.put_Cancel", 8,
     [](NumberedObject* o) { as<ICoreWebView2NavigationStartingEventArgs>(o)->put_Cancel(TRUE); }},
    {"NavigationCompletedArgs.get_IsSuccess", 3,
     [](NumberedObject* o) { as<ICoreWebView2NavigationCompletedEventArgs>(o)->get_IsSuccess(nullptr); }},
    {"NavigationCompletedArgs.get_WebErrorStatus", 4,
     [](NumberedObject* o) { as<ICoreWebView2NavigationCompletedEventArgs>(o)->get_WebErrorStatus(nullptr); }},
    {"NewWindowRequestedArgs.get_Uri", 3,
     [](NumberedObject* o) { as<ICoreWebView2NewWindowRequestedEventArgs>(o)->get_Uri(nullptr); }},
    {"NewWindowRequestedArgs.put_Handled", 6,
     [](NumberedObject* o) { as<ICoreWebView2NewWindowRequestedEventArgs>(o)->put_Handled(TRUE); }},
    {"NewWindowRequestedArgs.get_IsUserInitiated", 8,
     [](NumberedObject* o) { as<ICoreWebView2NewWindowRequestedEventArgs>(o)->get_IsUserInitiated(nullptr); }},
    {"ProcessFailedArgs.get_ProcessFailedKind", 3,
     [](NumberedObject* o) { as<ICoreWebView2ProcessFailedEventArgs>(o)->get_ProcessFailedKind(nullptr); }},
    {"WebMessageReceivedArgs.get_Source", 3,
     [](NumberedObject* o) { as<ICoreWebView2WebMessageReceivedEventArgs>(o)->get_Source(nullptr); }},
    {"WebMessageReceivedArgs.TryGetWebMessageAsString", 5,
     [](NumberedObject* o) { as<ICoreWebView2WebMessageReceivedEventArgs>(o)->TryGetWebMessageAsString(nullptr); }},
    {"PermissionRequestedArgs.get_Uri", 3,
     [](NumberedObject* o) { as<ICoreWebView2PermissionRequestedEventArgs>(o)->get_Uri(nullptr); }},
    {"PermissionRequestedArgs.get_PermissionKind", 4,
     [](NumberedObject* o) { as<ICoreWebView2PermissionRequestedEventArgs>(o)->get_PermissionKind(nullptr); }},
    {"PermissionRequestedArgs.put_State", 7,
     [](NumberedObject* o) { as<ICoreWebView2PermissionRequestedEventArgs>(o)->put_State(1); }},
    // handlers: the engine calls Invoke at slot 3
    {"EnvironmentCompletedHandler.Invoke", 3,
     [](NumberedObject* o) {
         // The direction is reversed for handlers: the engine makes this call and the program
         // supplies the object. The same declaration lays out the vtable on both sides, so calling
         // through it shows where the engine will find Invoke.
         as<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(o)->Invoke(S_OK, nullptr);
     }},
    {"ControllerCompletedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(o)->Invoke(S_OK, nullptr); }},
    {"WebResourceRequestedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2WebResourceRequestedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"NavigationStartingHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2NavigationStartingEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"NavigationCompletedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2NavigationCompletedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"NewWindowRequestedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2NewWindowRequestedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"DocumentTitleChangedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2DocumentTitleChangedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"ProcessFailedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2ProcessFailedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"WebMessageReceivedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2WebMessageReceivedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    {"PermissionRequestedHandler.Invoke", 3,
     [](NumberedObject* o) { as<ICoreWebView2PermissionRequestedEventHandler>(o)->Invoke(nullptr, nullptr); }},
    // the options object a loader hands to the runtime
    {"EnvironmentOptions.get_AdditionalBrowserArguments", 3,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->get_AdditionalBrowserArguments(nullptr); }},
    {"EnvironmentOptions.put_AdditionalBrowserArguments", 4,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->put_AdditionalBrowserArguments(nullptr); }},
    {"EnvironmentOptions.get_Language", 5,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->get_Language(nullptr); }},
    {"EnvironmentOptions.put_Language", 6,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->put_Language(nullptr); }},
    {"EnvironmentOptions.get_TargetCompatibleBrowserVersion", 7,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->get_TargetCompatibleBrowserVersion(nullptr); }},
    {"EnvironmentOptions.put_TargetCompatibleBrowserVersion", 8,
     [](NumberedObject* o) { as<ICoreWebView2EnvironmentOptions>(o)->put_TargetCompatibleBrowserVersion(nullptr); }},
    {"EnvironmentOptions.get_AllowSingleSignOnUsingOSPrimaryAccount", 9,
     [](NumberedObject* o) {
         // The four properties of the options object fill slots 3 to 10 in pairs, so the getter of
         // the fourth is at 3 + 2 * 3 = 9.
         as<ICoreWebView2EnvironmentOptions>(o)->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr);
     }},
    {"EnvironmentOptions.put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
     [](NumberedObject* o) {
         // The last slot of the options object. Reaching 10 also shows that nothing is missing or
         // added among the slots before it.
         as<ICoreWebView2EnvironmentOptions>(o)->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE);
     }},
    // IUnknown itself, as every object of the engine sees it
    {"IUnknown.Release", 2, [](NumberedObject* o) { as<ICoreWebView2>(o)->Release(); }},
};

// Registers one test for each row, so a failure names the method concerned and the other rows
// still run.
INSTANTIATE_TEST_SUITE_P(Published, EngineSlots, ::testing::ValuesIn(SLOT_CASES),
                         [](const ::testing::TestParamInfo<SlotCase>& info) {
                             std::string name = info.param.method;
                             for (char& c : name) {
                                 // A test name may hold only letters, digits and underscores, so
                                 // "Controller.Close" is registered as "Controller_Close".
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

// put_Bounds takes the rectangle by value: on x64 the callee gets a pointer to the caller's copy.
RECT boundsSeen = {};
// The second parameter is a pointer although the method is declared with a RECT. The x64
// convention on Windows passes in a register only structures of 1, 2, 4 or 8 bytes; a RECT has 16,
// so the caller makes a copy and passes its address.
HRESULT STDMETHODCALLTYPE recordBounds(void*, const RECT* bounds) {
    // Copied out at once, since the caller's temporary does not outlive the call; keeping the
    // pointer would leave it dangling.
    boundsSeen = *bounds;
    return S_OK;
}

TEST(EngineSlots, PutBoundsPassesTheRectangleByValue) {
    // This table needs entries that take the rectangle, so it cannot use the Thunk type, whose
    // functions see only the object.
    typedef HRESULT(STDMETHODCALLTYPE * Entry)(void*, const RECT*);
    // Seven entries reach just as far as slot 6, that of put_Bounds. The others stay null, so a
    // call that went to a lower slot would crash instead of passing unnoticed.
    static Entry table[7] = {};
    table[6] = &recordBounds;
    // As with NumberedObject, the object is only a vtable pointer: the array's name decays to the
    // address of its first entry.
    static struct {
        Entry* vtable;
    } object = {table};
    // The volatile pointer serves as it does in as(): the compiler has to make a real call through
    // the table and cannot work out the target beforehand.
    ICoreWebView2Controller* volatile controller = reinterpret_cast<ICoreWebView2Controller*>(&object);
    // Four different values, so that swapped or shifted fields would show. A mismatch in how the
    // argument is passed would give recordBounds something other than the address of this
    // rectangle.
    controller->put_Bounds(RECT{10, 20, 1930, 1060});
    EXPECT_EQ(boundsSeen.left, 10);
    EXPECT_EQ(boundsSeen.top, 20);
    EXPECT_EQ(boundsSeen.right, 1930);
    EXPECT_EQ(boundsSeen.bottom, 1060);
}

// Pairs an ID constant from the header with its text form. The text is written independently of
// the constant, so a slip in either one makes the two disagree.
struct IidCase {
    const char* name;
    // Points at the constant itself, so the test reads the very object that the program would hand
    // to QueryInterface.
    const IID* iid;
    const wchar_t* registryForm;  // typed in from the published table
};

class EngineIids : public ::testing::TestWithParam<IidCase> {};

// Comparing text avoids writing the ID twice as a structure. The first three groups are printed as
// whole numbers, so bytes swapped inside one of them show up as a different string.
TEST_P(EngineIids, MatchPublishedRegistryForm) {
    wchar_t text[40] = {};
    // The count returned includes the terminator: 32 hex digits, 4 hyphens and 2 braces make 38,
    // and 1 more makes 39. A buffer too small would give 0, and the assertion stops the test
    // before the text is compared.
    ASSERT_EQ(StringFromGUID2(*GetParam().iid, text, 40), 39);
    // The comparison is exact, and StringFromGUID2 writes capital hex digits in braces, so the
    // entries in the table must have the same form.
    EXPECT_STREQ(text, GetParam().registryForm) << GetParam().name;
}

// A wrong ID compiles without complaint and shows only at run time, when QueryInterface answers
// that the interface is not supported. Each later settings interface has an ID of its own,
// although its vtable begins with the slots of the one before it.
const IidCase IID_CASES[] = {
    {"Environment", &IID_ICoreWebView2Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
    {"EnvironmentOptions", &IID_ICoreWebView2EnvironmentOptions, L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
    {"Controller", &IID_ICoreWebView2Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
    {"WebView", &IID_ICoreWebView2, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
    {"Settings", &IID_ICoreWebView2Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
    {"Settings2", &IID_ICoreWebView2Settings2, L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
    {"Settings3", &IID_ICoreWebView2Settings3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
    {"Settings4", &IID_ICoreWebView2Settings4, L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
    {"Settings5", &IID_ICoreWebView2Settings5, L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
    {"Settings6", &IID_ICoreWebView2Settings6, L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
    {"WebResourceRequestedArgs", &IID_ICoreWebView2WebResourceRequestedEventArgs,
     L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
    {"WebResourceRequest", &IID_ICoreWebView2WebResourceRequest, L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
    {"WebResourceResponse", &IID_ICoreWebView2WebResourceResponse, L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
    {"NavigationStartingArgs", &IID_ICoreWebView2NavigationStartingEventArgs,
     L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
    {"NavigationCompletedArgs", &IID_ICoreWebView2NavigationCompletedEventArgs,
     L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
    {"NewWindowRequestedArgs", &IID_ICoreWebView2NewWindowRequestedEventArgs,
     L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
    {"ProcessFailedArgs", &IID_ICoreWebView2ProcessFailedEventArgs, L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
    {"WebMessageReceivedArgs", &IID_ICoreWebView2WebMessageReceivedEventArgs,
     L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
    {"PermissionRequestedArgs", &IID_ICoreWebView2PermissionRequestedEventArgs,
     L"{973AE2EF-FF18-4894-8FB2-3C758F046810}"},
    {"EnvironmentCompletedHandler", &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
     L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
    {"ControllerCompletedHandler", &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
     L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
    {"WebResourceRequestedHandler", &IID_ICoreWebView2WebResourceRequestedEventHandler,
     L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
    {"NavigationStartingHandler", &IID_ICoreWebView2NavigationStartingEventHandler,
     L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
    {"NavigationCompletedHandler", &IID_ICoreWebView2NavigationCompletedEventHandler,
     L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
    {"NewWindowRequestedHandler", &IID_ICoreWebView2NewWindowRequestedEventHandler,
     L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
    {"DocumentTitleChangedHandler", &IID_ICoreWebView2DocumentTitleChangedEventHandler,
     L"{F5F2B923-953E-4042-9F95-F3A118E1AFD4}"},
    {"ProcessFailedHandler", &IID_ICoreWebView2ProcessFailedEventHandler, L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
    {"WebMessageReceivedHandler", &IID_ICoreWebView2WebMessageReceivedEventHandler,
     L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
    {"PermissionRequestedHandler", &IID_ICoreWebView2PermissionRequestedEventHandler,
     L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
};

// These names hold no dots, so they can serve as test names unchanged, unlike those of the slot
// cases.
INSTANTIATE_TEST_SUITE_P(Published, EngineIids, ::testing::ValuesIn(IID_CASES),
                         [](const ::testing::TestParamInfo<IidCase>& info) { return std::string(info.param.name); });

}  // namespace
