#pragma once
// The probe runtime (probe_runtime.cpp): an EmbeddedBrowserWebView.dll that records the call the
// loader makes and reads the options object as the runtime does. Each copy of the library is a
// module of its own with its own record, read through its ProbeLastCall export.
#include <windows.h>

// What the probe's entry point returns, so that a test sees the loader hand back its result.
const HRESULT PROBE_RUNTIME_RESULT = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0A17);
// An options interface of a later interface level, which the loader's own object must refuse.
const IID IID_PROBE_LATER_OPTIONS = {0x5c0a4f1e, 0x7d2b, 0x4e63, {0x9a, 0x10, 0x3b, 0x6f, 0xd2, 0x84, 0x51, 0xc7}};
// The file version of the versioned probe (probe_runtime.rc).
#define PROBE_FILE_VERSION_TEXT L"130.0.2849.5"

const int PROBE_TEXT_CAPACITY = 512;

// How one getter of the options answered.
struct ProbeString {
    HRESULT result;
    bool null;            // the getter gave a null string
    const void* pointer;  // the string as handed out, freed since with CoTaskMemFree
    wchar_t text[PROBE_TEXT_CAPACITY];
};

struct ProbeCall {
    int calls;
    bool checkRunningInstance;
    int runtimeType;
    bool userDataFolderNull;
    wchar_t userDataFolder[PROBE_TEXT_CAPACITY];
    const void* options;   // as received
    const void* handler;   // as received
    HRESULT optionsQuery;  // QueryInterface for ICoreWebView2EnvironmentOptions
    HRESULT laterOptionsQuery;
    bool laterOptionsNulled;  // the refused query set its out pointer to null
    HRESULT unknownQuery;     // QueryInterface for IUnknown
    bool sameIdentity;        // the IUnknown is the object received
    ProbeString targetVersion;
    ProbeString additionalArguments;
    ProbeString language;
    HRESULT singleSignOnResult;
    BOOL singleSignOn;
    HRESULT targetVersionWithoutOut;  // get_TargetCompatibleBrowserVersion(nullptr)
};

// Copies the record of the module's last call.
typedef void(__stdcall* ProbeLastCallFn)(ProbeCall* call);
// Reads the target version again through the reference the probe kept past the call, then
// drops that reference; gives what Release returned.
typedef ULONG(__stdcall* ProbeReleaseKeptFn)(ProbeString* targetVersion);
