// A probe in place of the runtime's EmbeddedBrowserWebView.dll: its entry point records the
// loader's arguments, reads the options object the way the runtime does (the options interface
// by QueryInterface, a later options interface too, then every getter, freeing each string with
// CoTaskMemFree) and keeps a reference to the options past the call.
#include "probe_runtime.h"

#include "host/webview2.h"

#include <objbase.h>

#ifdef PROBE_IMPORTS_PLANTED
// The importing build needs planted-probe.dll, which only a search of the wrong folders finds.
extern "C" __declspec(dllimport) int PlantedProbeMark();
#endif

namespace {

// Starts all zero, so a module that was never called reports a calls count of 0. Later calls
// replace the whole record and carry only that count over.
ProbeCall lastCall;
// Null, or exactly one reference owned by this module. A later call that can read its options
// replaces it, and ProbeReleaseKept gives it up.
ICoreWebView2EnvironmentOptions* kept = nullptr;

// A null source gives empty text, the same as an empty string, which is why callers record
// nullness separately. Longer text is cut to 511 characters, leaving room for the terminator.
void copyText(const wchar_t* text, wchar_t* destination) {
    int length = 0;
    if (text != nullptr) {
        for (; text[length] != 0 && length + 1 < PROBE_TEXT_CAPACITY; length++)
            destination[length] = text[length];
    }
    destination[length] = 0;
}

typedef HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*StringGetter)(LPWSTR*);

void readString(ICoreWebView2EnvironmentOptions* options, StringGetter getter, ProbeString* read) {
    // Null beforehand, so a getter that fails without writing is recorded as null and the
    // CoTaskMemFree below does nothing.
    LPWSTR value = nullptr;
    read->result = (options->*getter)(&value);
    read->null = value == nullptr;
    read->pointer = value;
    copyText(value, read->text);
    CoTaskMemFree(value);
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance,
    int runtimeType,
    PCWSTR userDataFolder,
    IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    ProbeCall call = {};
#ifdef PROBE_IMPORTS_PLANTED
    call.calls = PlantedProbeMark() - 1;
#endif
    // Adds to what call.calls already holds instead of assigning, so an offset from the planted
    // import stays visible. Without one, the first call gives 0 + 0 + 1 = 1.
    call.calls += lastCall.calls + 1;
    call.checkRunningInstance = checkRunningInstance;
    call.runtimeType = runtimeType;
    call.userDataFolderNull = userDataFolder == nullptr;
    copyText(userDataFolder, call.userDataFolder);
    call.options = environmentOptions;
    call.handler = environmentCreatedHandler;
    if (environmentOptions != nullptr) {
        ICoreWebView2EnvironmentOptions* options = nullptr;
        call.optionsQuery = environmentOptions->QueryInterface(IID_ICoreWebView2EnvironmentOptions, (void**)&options);
        // Starts as a non-null address so that a refusal that sets the pointer to null can be told
        // from one that leaves it alone. It is released only after a successful query, so this
        // address is never taken for an object.
        void* later = &call;
        call.laterOptionsQuery = environmentOptions->QueryInterface(IID_PROBE_LATER_OPTIONS, &later);
        call.laterOptionsNulled = later == nullptr;
        if (SUCCEEDED(call.laterOptionsQuery) && later != nullptr) static_cast<IUnknown*>(later)->Release();
        IUnknown* identity = nullptr;
        call.unknownQuery = environmentOptions->QueryInterface(IID_IUnknown, (void**)&identity);
        call.sameIdentity = identity == environmentOptions;
        if (identity != nullptr) identity->Release();
        if (SUCCEEDED(call.optionsQuery) && options != nullptr) {
            readString(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
                       &call.targetVersion);
            readString(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
                       &call.additionalArguments);
            readString(options, &ICoreWebView2EnvironmentOptions::get_Language, &call.language);
            // Neither TRUE nor FALSE, so a getter that never writes its value shows up in the
            // record.
            call.singleSignOn = -1;
            call.singleSignOnResult = options->get_AllowSingleSignOnUsingOSPrimaryAccount(&call.singleSignOn);
            call.targetVersionWithoutOut = options->get_TargetCompatibleBrowserVersion(nullptr);
            // The new reference is already held here, so releasing the old one cannot destroy the
            // object when both calls passed the same options.
            if (kept != nullptr) kept->Release();
            kept = options;  // the reference from QueryInterface
        }
    }
    lastCall = call;
    return PROBE_RUNTIME_RESULT;
}

extern "C" void __stdcall ProbeLastCall(ProbeCall* call) {
    *call = lastCall;
}

extern "C" ULONG __stdcall ProbeReleaseKept(ProbeString* targetVersion) {
    // The largest ULONG means nothing was kept, which differs from a count of 0 after the last
    // reference went.
    if (kept == nullptr) return (ULONG)-1;
    // Read before the Release below, which may destroy the object.
    readString(kept, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, targetVersion);
    ULONG left = kept->Release();
    kept = nullptr;
    return left;
}
