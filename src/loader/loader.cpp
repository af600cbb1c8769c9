// WebView2Loader.dll, the project's own: finds the installed WebView2 runtime and starts the
// engine environment through the runtime's EmbeddedBrowserWebView.dll.
//
// Where the runtime is looked for, first match wins:
//   1. a fixed-version folder: the caller's browserExecutableFolder, else the environment
//      variable WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, else the administrator's policy
//      BrowserExecutableFolder. When one is named, only that folder counts, and its library must
//      not carry a file version below 86.0.616.0.
//   2. an installed Evergreen runtime: the REG_SZ value EBWebView (the versioned runtime folder,
//      whose last component is the version) under
//        HKLM, then HKCU \Software\Microsoft\EdgeUpdate\ClientState\{channel}   (32-bit view)
//      for the channels stable, beta, dev and canary in that order, or the other way round when
//      the channel search kind is 1 (least stable first), and only the release channels named,
//      when some are. A registration below 86.0.616.0, one that is not a full path, or one whose
//      folder lacks the library is passed over.
// Either way the library is <folder>\EBWebView\<arch>\EmbeddedBrowserWebView.dll.
//
// The channel search kind and the release channels come from WEBVIEW2_CHANNEL_SEARCH_KIND ("1")
// and WEBVIEW2_RELEASE_CHANNELS (channel numbers separated by commas: 0 stable, 1 beta, 2 dev,
// 3 canary), else from the policies ChannelSearchKind and ReleaseChannels. A policy is a value
// under HKLM, then HKCU \Software\Policies\Microsoft\Edge\WebView2\<policy>, named for the
// program's file name (e.g. "Schemora.exe"), else "*".
//
// Without a user-data folder from the caller, the runtime is given the default one:
// "<program's file name>.WebView2" beside the program.
#include "host/webview2.h"
#include "launcher/primitives.h"
#include "loader/runtime_version.h"

#include <objbase.h>

#include <initializer_list>
#include <new>
#include <type_traits>

namespace {

const uint64_t PATH_CAPACITY = 2048;
const uint64_t VERSION_CAPACITY = 48;

#if defined(_M_ARM64) || defined(__aarch64__)
const wchar_t RUNTIME_LIBRARY[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(_M_IX86) || defined(__i386__)
const wchar_t RUNTIME_LIBRARY[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#else
const wchar_t RUNTIME_LIBRARY[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#endif
const char RUNTIME_ENTRY_POINT[] = "CreateWebViewEnvironmentWithOptionsInternal";
const wchar_t FIXED_FOLDER_VARIABLE[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
const wchar_t SEARCH_KIND_VARIABLE[] = L"WEBVIEW2_CHANNEL_SEARCH_KIND";
const wchar_t RELEASE_CHANNELS_VARIABLE[] = L"WEBVIEW2_RELEASE_CHANNELS";
const wchar_t POLICY_KEY_PREFIX[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
const uint64_t SETTING_CAPACITY = 64;
const unsigned ALL_CHANNELS = 0xF;  // bit n: channel n (0 stable ... 3 canary)
// Reported as the target of a fixed-version runtime whose library carries no file version: the
// runtime that SDK 1.0.3856.49, the loader's interface level, asks for.
const wchar_t FIXED_RUNTIME_DEFAULT_VERSION[] = L"146.0.3856.49";
const int RUNTIME_INSTALLED = 0;
const int RUNTIME_FIXED_FOLDER = 1;

const HKEY REGISTRATION_ROOTS[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
const wchar_t* const REGISTRATION_KEYS[] = {
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // stable
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // beta
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // dev
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // canary
};

struct FoundRuntime {
    wchar_t library[PATH_CAPACITY];
    wchar_t version[VERSION_CAPACITY];
    int runtimeType;
};

HRESULT lastErrorResult() {
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

bool isExistingPlainFile(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HRESULT copyToTaskMemory(const wchar_t* text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    uint64_t bytes = (wideLength(text) + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) return E_OUTOFMEMORY;
    copyBytes(*out, text, bytes);
    return S_OK;
}

//--- the program's own settings: environment variables and policies

// The program's file name, the last component of its path.
bool programFileName(wchar_t* name, uint64_t capacity) {
    wchar_t path[PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(nullptr, path, (DWORD)PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return false;
    const wchar_t* component = nullptr;
    uint64_t componentLength = 0;
    if (!lastPathComponent(path, &component, &componentLength) || componentLength + 1 > capacity) return false;
    copyBytes(name, component, componentLength * sizeof(wchar_t));
    name[componentLength] = 0;
    return true;
}

// A policy's string (REG_SZ) or number (REG_DWORD, as decimal text) for this program: under
// HKLM before HKCU, the value named for the program before "*". False when none is set; true
// with `usable` false when one is set but does not fit.
bool readPolicy(const wchar_t* policy, wchar_t* value, uint64_t capacity, bool* usable) {
    *usable = false;
    wchar_t key[128];
    wchar_t program[MAX_PATH];
    if (!joinWide(key, 128, POLICY_KEY_PREFIX, policy)) return false;
    const wchar_t* names[2] = {nullptr, L"*"};
    if (programFileName(program, MAX_PATH)) names[0] = program;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const wchar_t* name : names) {
            if (name == nullptr) continue;
            DWORD type = 0;
            DWORD number = 0;
            DWORD bytes = sizeof number;
            LSTATUS status = RegGetValueW(root, key, name, RRF_RT_REG_DWORD, &type, &number, &bytes);
            if (status == ERROR_SUCCESS) {
                wchar_t reversed[10];
                int digits = 0;
                do {
                    reversed[digits++] = (wchar_t)(L'0' + number % 10);
                    number /= 10;
                } while (number != 0);
                *usable = (uint64_t)digits < capacity;
                for (int i = 0; *usable && i < digits; i++) value[i] = reversed[digits - 1 - i];
                if (*usable) value[digits] = 0;
                return true;
            }
            bytes = (DWORD)(capacity * sizeof(wchar_t));
            status = RegGetValueW(root, key, name, RRF_RT_REG_SZ, &type, value, &bytes);
            if (status == ERROR_SUCCESS) {
                *usable = true;
                return true;
            }
            if (status == ERROR_MORE_DATA) return true;
        }
    }
    return false;
}

// The environment variable, else the policy; false when neither is set (an empty variable is unset).
bool readSetting(const wchar_t* variable, const wchar_t* policy, wchar_t* value, uint64_t capacity, bool* usable) {
    DWORD length = GetEnvironmentVariableW(variable, value, (DWORD)capacity);
    if (length != 0) {
        *usable = length < capacity;
        return true;
    }
    return readPolicy(policy, value, capacity, usable);
}

// The order in which the channels are tried, and which of them; the channels as indices into
// REGISTRATION_KEYS. Gives how many there are.
int channelOrder(int* order) {
    wchar_t text[SETTING_CAPACITY];
    bool usable = false;
    bool leastStableFirst = readSetting(SEARCH_KIND_VARIABLE, L"ChannelSearchKind", text, SETTING_CAPACITY, &usable) &&
                            usable && text[0] == L'1' && text[1] == 0;
    unsigned channels = ALL_CHANNELS;
    if (readSetting(RELEASE_CHANNELS_VARIABLE, L"ReleaseChannels", text, SETTING_CAPACITY, &usable) && usable) {
        unsigned named = parseReleaseChannels(text);
        if (named != 0) channels = named;  // nothing readable names no channel: all are searched
    }
    int count = 0;
    for (int step = 0; step < 4; step++) {
        int channel = leastStableFirst ? 3 - step : step;
        if ((channels & (1u << channel)) != 0) order[count++] = channel;
    }
    return count;
}

//--- a fixed-version folder

// The folder the caller names, else the environment's, else the policy's; false when none names one.
bool namedFixedFolder(PCWSTR argument, wchar_t* folder, bool* usable) {
    *usable = false;
    if (argument != nullptr && argument[0] != 0) {
        *usable = joinWide(folder, PATH_CAPACITY, argument, L"");
        return true;
    }
    if (!readSetting(FIXED_FOLDER_VARIABLE, L"BrowserExecutableFolder", folder, PATH_CAPACITY, usable)) return false;
    if (*usable && folder[0] == 0) return false;  // an empty policy names nothing
    return true;
}

// A folder-relative fixed folder belongs beside the program, never to the current folder; one
// relative to a drive or to the current drive's root is refused.
bool qualifyFixedFolder(wchar_t* folder) {
    if (isFullyQualifiedPath(folder)) return true;
    if (!isFolderRelativePath(folder)) return false;
    wchar_t qualified[PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(nullptr, qualified, (DWORD)PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return false;
    while (length > 0 && qualified[length - 1] != L'\\')
        length--;  // keeps the separator
    qualified[length] = 0;
    return length > 0 && joinWide(qualified, PATH_CAPACITY, qualified, folder) &&
           joinWide(folder, PATH_CAPACITY, qualified, L"");
}

// The file version of the runtime library as "a.b.c.d", from its version resource. The file is
// mapped once, as plain data: GetFileVersionInfoSizeW and GetFileVersionInfoW would map it once
// each, which under Wine costs two milliseconds a time, and the loader asks twice per start.
bool fileVersionOf(const wchar_t* library, wchar_t* version) {
    HMODULE file = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (file == nullptr) return false;
    bool found = false;
    HRSRC resource = FindResourceW(file, MAKEINTRESOURCEW(VS_VERSION_INFO), VS_FILE_INFO);
    HGLOBAL loaded = resource != nullptr ? LoadResource(file, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    RuntimeVersion parsed;
    if (bytes != nullptr &&
        fileVersionOfResource(static_cast<const unsigned char*>(bytes), SizeofResource(file, resource), &parsed)) {
        found = formatRuntimeVersion(parsed, version, VERSION_CAPACITY);
    }
    FreeLibrary(file);
    return found;
}

bool findFixedRuntime(wchar_t* folder, FoundRuntime* runtime) {
    if (!qualifyFixedFolder(folder)) return false;
    if (!joinWide(runtime->library, PATH_CAPACITY, folder, RUNTIME_LIBRARY)) return false;
    if (!isExistingPlainFile(runtime->library)) return false;
    if (fileVersionOf(runtime->library, runtime->version)) {
        // A fixed runtime too old for the loader's calls is refused, as a registered one is.
        RuntimeVersion version;
        if (!parseRuntimeVersion(runtime->version, wideLength(runtime->version), &version) ||
            !isSupportedRuntimeVersion(version)) {
            return false;
        }
    } else if (!joinWide(runtime->version, VERSION_CAPACITY, FIXED_RUNTIME_DEFAULT_VERSION, L"")) {
        return false;
    }
    runtime->runtimeType = RUNTIME_FIXED_FOLDER;
    return true;
}

//--- an installed Evergreen runtime

bool readRegisteredFolder(HKEY root, const wchar_t* key, wchar_t* folder) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) return false;
    DWORD bytes = (DWORD)(PATH_CAPACITY * sizeof(wchar_t));
    LSTATUS status = RegGetValueW(opened, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, folder, &bytes);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

bool useRegisteredFolder(const wchar_t* folder, FoundRuntime* runtime) {
    if (!isFullyQualifiedPath(folder)) return false;
    const wchar_t* component = nullptr;
    uint64_t length = 0;
    RuntimeVersion version;
    if (!lastPathComponent(folder, &component, &length) || !parseRuntimeVersion(component, length, &version) ||
        !isSupportedRuntimeVersion(version)) {
        return false;
    }
    if (!joinWide(runtime->library, PATH_CAPACITY, folder, RUNTIME_LIBRARY)) return false;
    if (!isExistingPlainFile(runtime->library)) return false;
    if (!formatRuntimeVersion(version, runtime->version, VERSION_CAPACITY)) return false;
    runtime->runtimeType = RUNTIME_INSTALLED;
    return true;
}

bool findInstalledRuntime(FoundRuntime* runtime) {
    wchar_t folder[PATH_CAPACITY];
    int order[4];
    int channels = channelOrder(order);
    for (HKEY root : REGISTRATION_ROOTS) {
        for (int i = 0; i < channels; i++) {
            if (readRegisteredFolder(root, REGISTRATION_KEYS[order[i]], folder) && useRegisteredFolder(folder, runtime)) {
                return true;
            }
        }
    }
    return false;
}

// "<program's path>.WebView2", the user-data folder a caller gets when it names none.
bool defaultUserDataFolder(wchar_t* folder) {
    DWORD length = GetModuleFileNameW(nullptr, folder, (DWORD)PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return false;
    return joinWide(folder, PATH_CAPACITY, folder, L".WebView2");
}

bool findRuntime(PCWSTR browserExecutableFolder, FoundRuntime* runtime) {
    wchar_t folder[PATH_CAPACITY];
    bool usable = false;
    if (namedFixedFolder(browserExecutableFolder, folder, &usable)) return usable && findFixedRuntime(folder, runtime);
    return findInstalledRuntime(runtime);
}

//--- the options handed to the runtime when the caller gives none

// The runtime will not start without an options object that names a target version. This one
// names the runtime found, which that runtime always satisfies, and leaves everything else
// unset: the other strings are null and single sign-on is off. It only answers, so every put_
// is refused. Reference-counted, since the runtime may keep it past the call.
class LoaderOptions : public ICoreWebView2EnvironmentOptions {
public:
    static LoaderOptions* create(const wchar_t* targetVersion) {
        void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(LoaderOptions));
        if (memory == nullptr) return nullptr;
        LoaderOptions* options = new (memory) LoaderOptions();
        if (!joinWide(options->targetVersion_, VERSION_CAPACITY, targetVersion, L"")) {
            options->Release();
            return nullptr;
        }
        return options;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            this->~LoaderOptions();
            HeapFree(GetProcessHeap(), 0, this);
        }
        return (ULONG)left;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return unset(value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return unset(value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copyToTaskMemory(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

private:
    LoaderOptions() : references_(1) { targetVersion_[0] = 0; }

    static HRESULT unset(LPWSTR* value) {
        if (value == nullptr) return E_POINTER;
        *value = nullptr;
        return S_OK;
    }

    LONG references_;
    wchar_t targetVersion_[VERSION_CAPACITY];
};

}  // namespace

//--- the exports (undecorated, see loader.def)

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                               LPWSTR* versionInfo) {
    if (versionInfo == nullptr) return E_POINTER;
    *versionInfo = nullptr;
    FoundRuntime runtime;
    if (!findRuntime(browserExecutableFolder, &runtime)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return copyToTaskMemory(runtime.version, versionInfo);
}

// The runtime library stays loaded: the environment it creates lives on in it.
extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder,
    PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    if (environmentCreatedHandler == nullptr) return E_POINTER;
    FoundRuntime runtime;
    if (!findRuntime(browserExecutableFolder, &runtime)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The runtime's own folder holds its own dependencies; besides it, only the system folder.
    HMODULE library =
        LoadLibraryExW(runtime.library, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return lastErrorResult();
    auto createEnvironment = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, RUNTIME_ENTRY_POINT)));
    if (createEnvironment == nullptr) {
        HRESULT missing = lastErrorResult();
        FreeLibrary(library);
        return missing;
    }
    wchar_t defaultFolder[PATH_CAPACITY];
    if (userDataFolder == nullptr || userDataFolder[0] == 0) {
        if (!defaultUserDataFolder(defaultFolder)) {
            FreeLibrary(library);
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        }
        userDataFolder = defaultFolder;
    }
    LoaderOptions* ownOptions = nullptr;
    IUnknown* options = environmentOptions;
    if (options == nullptr) {
        ownOptions = LoaderOptions::create(runtime.version);
        if (ownOptions == nullptr) return E_OUTOFMEMORY;
        options = ownOptions;
    }
    HRESULT result = createEnvironment(true, runtime.runtimeType, userDataFolder, options, environmentCreatedHandler);
    if (ownOptions != nullptr) ownOptions->Release();
    return result;
}

static_assert(std::is_same<decltype(&GetAvailableCoreWebView2BrowserVersionString),
                           GetAvailableCoreWebView2BrowserVersionStringFn>::value,
              "the runtime query has the loader's published signature");
static_assert(std::is_same<decltype(&CreateCoreWebView2EnvironmentWithOptions),
                           CreateCoreWebView2EnvironmentWithOptionsFn>::value,
              "the environment call has the loader's published signature");
