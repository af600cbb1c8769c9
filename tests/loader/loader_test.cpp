// The project's own WebView2Loader.dll (build\loader), loaded into this process and called through
// its two exports. The runtimes it is to find are copies of the probe runtime (probe_runtime.cpp)
// in the test's scratch folder, registered as the Evergreen installer registers a runtime or named
// as a fixed-version folder. The tests run where no runtime is registered (they skip elsewhere),
// without the fixed-folder variable, and take away what they registered when they end. The
// registrations are the machine's and the user's, so these tests take turns with each other and
// with every run of Schemora.exe (ctest lock schemora-user-registry).
#include "harness.h"
#include "probe_runtime.h"
#include "system_support.h"

#include "host/webview2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <objbase.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace {

// The values index CHANNEL_KEYS, so the two lists must keep the same order: DEV is 2 and picks the
// third key. The release channel numbers in the discovery cases count the same way, so "2, 1"
// names dev and beta and leaves stable out.
enum Channel { STABLE, BETA, DEV, CANARY };

const wchar_t* const CHANNEL_KEYS[] = {
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
// Both roots are walked when looking for policies and registrations that are already there, and
// again when the tests' own are taken away.
const HKEY ROOTS[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
// The text starts with a backslash because it is appended directly to a runtime folder's path,
// which has none at its end.
const wchar_t RUNTIME_LIBRARY[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
const wchar_t FIXED_FOLDER_VARIABLE[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
const wchar_t SEARCH_KIND_VARIABLE[] = L"WEBVIEW2_CHANNEL_SEARCH_KIND";
const wchar_t RELEASE_CHANNELS_VARIABLE[] = L"WEBVIEW2_RELEASE_CHANNELS";
const wchar_t POLICY_KEY[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";
// The version that the loader is expected to report for a fixed folder whose library carries no
// version block, as in the case FixedLibraryWithoutAFileVersion.
const wchar_t DEFAULT_FIXED_VERSION[] = L"146.0.3856.49";
// Both exports are expected to give this same result when the search ends without a usable
// runtime.
const HRESULT NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Gives null when the module has no export of that name, so callers test the result before they
// call it.
template <typename Fn>
Fn exportOf(HMODULE module, const char* name) {
    // The step through void (*)() keeps compilers from warning about a cast between unrelated
    // function types, since GetProcAddress returns a FARPROC.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct LoaderExports {
    GetAvailableCoreWebView2BrowserVersionStringFn queryVersion;
    CreateCoreWebView2EnvironmentWithOptionsFn createEnvironment;
};

// The library is loaded on the first call and stays loaded for the whole process, since nothing
// frees it. When the load or a lookup fails, the pointer concerned stays null, and SetUp fails
// each test there instead of letting it call through null.
const LoaderExports& loaderExports() {
    static LoaderExports exports = [] {
        HMODULE loader = LoadLibraryW(buildPath(L"loader\\WebView2Loader.dll").c_str());
        LoaderExports found = {};
        if (loader != nullptr) {
            found.queryVersion = exportOf<GetAvailableCoreWebView2BrowserVersionStringFn>(
                loader, "GetAvailableCoreWebView2BrowserVersionString");
            found.createEnvironment = exportOf<CreateCoreWebView2EnvironmentWithOptionsFn>(
                loader, "CreateCoreWebView2EnvironmentWithOptions");
        }
        return found;
    }();
    return exports;
}

//--- the probe runtime

enum ProbeBuild { VERSIONED_PROBE, UNVERSIONED_PROBE, OLD_PROBE };

// The record of the probe at `library`; false when it was never loaded.
bool probeCallOf(const std::wstring& library, ProbeCall* call) {
    // The full path is needed because the probes all have the same file name and differ only by
    // folder. GetModuleHandleW takes no reference, so asking does not change how long a probe
    // stays loaded.
    HMODULE module = GetModuleHandleW(library.c_str());
    if (module == nullptr) return false;
    ProbeLastCallFn lastCall = exportOf<ProbeLastCallFn>(module, "ProbeLastCall");
    if (lastCall == nullptr) return false;
    lastCall(call);
    return true;
}

// Has the probe give up the options reference that it kept from the environment call, and returns
// the count left after that. The value (ULONG)-1 says that the probe has no such function, and
// cannot be taken for the 0 or 1 that the tests expect.
ULONG releaseKeptOptions(const std::wstring& library, ProbeString* targetVersion) {
    ProbeReleaseKeptFn releaseKept =
        exportOf<ProbeReleaseKeptFn>(GetModuleHandleW(library.c_str()), "ProbeReleaseKept");
    return releaseKept != nullptr ? releaseKept(targetVersion) : (ULONG)-1;
}

//--- test objects

// Sees every allocation and release of the COM task allocator, to tell whether a string came
// from CoTaskMemAlloc and went back through CoTaskMemFree.
// Registered once and never freed: the allocator may still call it while the process ends.
class TaskMemorySpy : public IMallocSpy {
public:
    // An address stays recorded after the block is released, so a string that was allocated and
    // then freed answers true both here and in freed().
    bool allocated(const void* pointer) const { return allocated_.count(pointer) != 0; }
    bool freed(const void* pointer) const { return freed_.count(pointer) != 0; }

    // Hands out the object without counting a reference, which is sound only because AddRef and
    // Release are constants and the spy is never destroyed.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMallocSpy)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IMallocSpy*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The size goes through unchanged, so blocks have no extra header and the pointer that
    // PostAlloc sees is the one that the caller gets. The other hooks pass their values on in the
    // same way.
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override { return bytes; }
    // A failed allocation arrives as null and is not recorded. The set takes its nodes from
    // operator new and not from the COM task allocator, so recording does not come back into the
    // spy.
    void* STDMETHODCALLTYPE PostAlloc(void* pointer) override {
        if (pointer != nullptr) allocated_.insert(pointer);
        return pointer;
    }
    // The returned pointer is what the allocator then frees, so it must be the one that came in.
    void* STDMETHODCALLTYPE PreFree(void* pointer, BOOL) override {
        if (pointer != nullptr) freed_.insert(pointer);
        return pointer;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    // The block to resize is passed on as it is. Its address after the resize is recorded by
    // PostRealloc, and the old address is not counted as freed.
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* pointer, SIZE_T bytes, void** newPointer, BOOL) override {
        *newPointer = pointer;
        return bytes;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* pointer, BOOL) override {
        if (pointer != nullptr) allocated_.insert(pointer);
        return pointer;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* pointer, BOOL) override { return pointer; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T bytes, BOOL) override { return bytes; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* pointer, BOOL) override { return pointer; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    std::set<const void*> allocated_;
    std::set<const void*> freed_;
};

TaskMemorySpy& taskMemorySpy() {
    static TaskMemorySpy* spy = new TaskMemorySpy;
    return *spy;
}

// A test's COM object: answers IUnknown and its own interface, and counts references without
// ever freeing itself (it lives on the test's stack).
template <typename Interface>
class TestObject : public Interface {
public:
    // Only a reference to the IID is kept, so the IID must outlive the object. The classes below
    // pass the global interface constants.
    explicit TestObject(const IID& iid) : iid_(iid) {}
    // Starts at 1 for the test's own hold on the object. A callee that balances its AddRef and
    // Release calls brings it back to 1, which is what the tests check.
    LONG references = 1;

    // A successful query counts a reference, as COM requires, so a callee that queries and forgets
    // to release shows up in the references field.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, iid_)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++references; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--references; }

private:
    const IID& iid_;
};

// A completion handler that counts what is done to it.
class CountingHandler : public TestObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
public:
    CountingHandler() : TestObject(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {}
    int invoked = 0;

    // The arguments are ignored because only the count matters. The tests that read it expect 0,
    // since the loader must report through its return value and the probe does not call the
    // handler.
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT, ICoreWebView2Environment*) override {
        invoked++;
        return S_OK;
    }
};

// Options of a caller of the loader: fixed answers, and a count of references.
class CallerOptions : public TestObject<ICoreWebView2EnvironmentOptions> {
public:
    // The answers differ from those of the loader's own options (no arguments, no language, single
    // sign-on off), so a test can tell from the values which object the runtime was given.
    CallerOptions() : TestObject(IID_ICoreWebView2EnvironmentOptions) {}
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give(L"--disable-features=Translate", value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(L"it-IT", value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    // Deliberately not the version of the runtime that the test installs, 128.0.2739.42. If the
    // loader put in its own target version, the text would differ.
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(L"125.0.2535.51", value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        *allow = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

private:
    // Copies the text into memory from CoTaskMemAlloc, because whoever reads such a property frees
    // the string with CoTaskMemFree. The size includes the terminator: "it-IT" has 5 characters,
    // so (5 + 1) * 2 = 12 bytes are copied.
    static HRESULT give(const std::wstring& text, LPWSTR* value) {
        if (value == nullptr) return E_POINTER;
        size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*value == nullptr) return E_OUTOFMEMORY;
        memcpy(*value, text.c_str(), bytes);
        return S_OK;
    }
};

//--- the fixture: no registration, no fixed-folder variable, the task allocator watched

struct ChannelKey {
    HKEY root;
    const wchar_t* key;
    bool existed;  // before the test
};

// googletest runs TearDown even when SetUp skips or fails halfway. The members therefore record
// how far a test got (comStarted_, policiesWritten_, keys_, currentFolder_), and TearDown undoes
// only what they show.
class LoaderTest : public ::testing::Test {
protected:
    // environment_ is given the three names in the constructor, before SetUp unsets the variables.
    LoaderTest() : environment_({FIXED_FOLDER_VARIABLE, SEARCH_KIND_VARIABLE, RELEASE_CHANNELS_VARIABLE}) {}

    void SetUp() override {
        for (const wchar_t* variable : {FIXED_FOLDER_VARIABLE, SEARCH_KIND_VARIABLE, RELEASE_CHANNELS_VARIABLE}) {
            unsetEnv(variable);
        }
        for (HKEY root : ROOTS) {
            // Policies that are already there would steer the search. They also must not exist
            // beforehand because TearDown deletes the whole policy key once a test has written to
            // it. GTEST_SKIP returns from SetUp, so nothing after this line has run when TearDown
            // comes.
            if (regKeyExists(root, POLICY_KEY)) GTEST_SKIP() << "WebView2 policies are set here";
        }
        wchar_t current[MAX_PATH];
        DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
        // GetCurrentDirectoryW returns 0 on failure and the size needed when the buffer is too
        // small. In both cases the name stays empty, and TearDown then leaves the current folder
        // as it is.
        currentFolder_.assign(current, length < MAX_PATH ? length : 0);
        // A machine with a runtime of its own is left alone: the tests need every registration
        // to be theirs. (A test prefix of Wine has none.)
        for (HKEY root : ROOTS) {
            for (const wchar_t* key : CHANNEL_KEYS) {
                std::wstring registered;
                // The registration is looked up in the 32-bit view of the registry. Every read,
                // write and delete of these keys in the fixture passes the same flag, since
                // another view could be a different key. A key found with a runtime is not added
                // to keys_, so TearDown does not touch it.
                if (readRegString(root, key, L"EBWebView", &registered, KEY_WOW64_32KEY)) {
                    GTEST_SKIP() << "a WebView2 runtime is registered here: " << utf8(registered);
                }
                // Whether the key existed has to be noted now, before a test writes to it.
                // Afterwards a key that the test created would look the same as one that was
                // there.
                keys_.push_back(ChannelKey{root, key, regKeyExists(root, key, KEY_WOW64_32KEY)});
            }
        }
        // Only S_OK will do. S_FALSE would mean that COM was already started on this thread and a
        // CoUninitialize is still owed. The flag below is set after the check, so TearDown
        // uninitializes only what was started here.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        comStarted_ = true;
        // A process can have one malloc spy at a time, and a second registration would fail. The
        // static runs the call for the first test only, and the later tests check the stored
        // result.
        static const HRESULT spyRegistered = CoRegisterMallocSpy(&taskMemorySpy());
        ASSERT_EQ(spyRegistered, S_OK);
        ASSERT_NE(loaderExports().queryVersion, nullptr) << "no runtime query in the loader library";
        ASSERT_NE(loaderExports().createEnvironment, nullptr) << "no environment call in the loader library";
    }

    void TearDown() override {
        // The probes go, so that their files can be removed; the loader itself stays.
        for (const std::wstring& library : libraries_) {
            // The handle comes without a reference of its own, so FreeLibrary gives back the one
            // that the loader's load left behind. A probe that was placed but never loaded gives
            // null and is passed over.
            HMODULE probe = GetModuleHandleW(library.c_str());
            if (probe != nullptr) FreeLibrary(probe);
        }
        if (comStarted_) CoUninitialize();
        if (policiesWritten_) {
            // The whole tree can go because SetUp skips the test when either root already has this
            // key.
            for (HKEY root : ROOTS) deleteRegTree(root, POLICY_KEY);
        }
        // Windows does not remove a folder that is a process's current folder, so the process has
        // to leave the scratch folder before the member scratch_ is destroyed.
        if (!currentFolder_.empty()) SetCurrentDirectoryW(currentFolder_.c_str());
        for (const ChannelKey& key : keys_) {
            // A key that was there before loses only the value that a test writes, and keeps
            // whatever else it holds. A key that the test made is removed altogether.
            if (key.existed) {
                deleteRegValue(key.root, key.key, L"EBWebView", KEY_WOW64_32KEY);
            } else {
                deleteRegTree(key.root, key.key, KEY_WOW64_32KEY);
            }
        }
    }

    // A failed ASSERT returns only from this helper and not from the test that called it.
    // RuntimeDiscovery checks HasFatalFailure for that reason.
    void registerRuntime(HKEY root, Channel channel, const std::wstring& folder) {
        ASSERT_TRUE(writeRegString(root, CHANNEL_KEYS[channel], L"EBWebView", folder, KEY_WOW64_32KEY));
    }

    // Copies a probe into <folder>\EBWebView\x64; gives the library's path.
    std::wstring placeRuntime(const std::wstring& folder, ProbeBuild build) {
        // For the folder <scratch>\120.0.2210.91 this gives
        // <scratch>\120.0.2210.91\EBWebView\x64\EmbeddedBrowserWebView.dll. Tests compare this
        // exact text with the paths in libraries_.
        std::wstring library = folder + RUNTIME_LIBRARY;
        // Indexed by ProbeBuild, so the files must stand in the order of that enum.
        const wchar_t* const BUILDS[] = {L"probe-runtime.dll", L"probe-runtime-unversioned.dll", L"probe-runtime-old.dll"};
        std::wstring source = binPath(BUILDS[build]);
        bool placed = makeDirs(library.substr(0, library.find_last_of(L'\\'))) &&
                      CopyFileW(source.c_str(), library.c_str(), FALSE);
        // An ASSERT cannot be used in a function that returns a value, so a failed copy is
        // reported and the test goes on. The path is still recorded, which does no harm because a
        // library that is not loaded is passed over in TearDown.
        EXPECT_TRUE(placed) << "cannot place a runtime at " << utf8(library);
        libraries_.push_back(library);
        return library;
    }

    // An installed stable runtime at <scratch>\<version>; gives its library.
    std::wstring installRuntime(const std::wstring& version) {
        // The folder is named by the version because that name is where the loader gets an
        // installed runtime's version. A folder called "Application", or "120.0.2210" with only
        // three parts, is passed over.
        std::wstring folder = scratch_ / version;
        registerRuntime(HKEY_LOCAL_MACHINE, STABLE, folder);
        return placeRuntime(folder, VERSIONED_PROBE);
    }

    // A policy for this program (value name nullptr: the program's file name), removed at the end.
    void setPolicy(HKEY root, const wchar_t* policy, const wchar_t* valueName, const std::wstring& value) {
        // Set before the write, so that a key left by a write that failed partway is removed too.
        policiesWritten_ = true;
        // This must be the file name of the program that runs these tests, since the loader looks
        // for its own process's name or for "*". Under another name the policy would be ignored,
        // as "altro.exe" is in the discovery cases.
        std::wstring name = valueName != nullptr ? valueName : L"loader_tests.exe";
        ASSERT_TRUE(writeRegString(root, std::wstring(POLICY_KEY) + L"\\" + policy, name.c_str(), value));
    }

    ScratchDir scratch_{L"runtime"};
    std::vector<std::wstring> libraries_;  // every probe placed
    bool policiesWritten_ = false;

private:
    SavedEnvironment environment_;
    std::wstring currentFolder_;
    std::vector<ChannelKey> keys_;  // the keys that the test may write, and whether they were there
    bool comStarted_ = false;
};

//--- the library itself

TEST(LoaderLibrary, ExportsTheTwoEntryPointsUndecorated) {
    // The two lists are compared whole, so an additional export or a decorated name fails the test
    // just as a missing one does.
    std::vector<std::string> names = exportedNames(buildPath(L"loader\\WebView2Loader.dll"));
    std::vector<std::string> expected = {"CreateCoreWebView2EnvironmentWithOptions",
                                         "GetAvailableCoreWebView2BrowserVersionString"};
    EXPECT_EQ(names, expected);  // the export table lists names in order
}

// And the runtime's library is loaded with flags that say where its dependencies may come from.
TEST(LoaderLibrary, ImportsOnlySystemLibraries) {
    expectOnlySystemLibraries(buildPath(L"loader\\WebView2Loader.dll"));
    std::vector<std::string> kernel = importedFunctions(buildPath(L"loader\\WebView2Loader.dll"), "kernel32.dll");
    // Without this check an empty import list would satisfy the two EXPECT_FALSE lines below and
    // prove nothing.
    ASSERT_FALSE(kernel.empty());
    auto imports = [&](const char* name) { return std::find(kernel.begin(), kernel.end(), name) != kernel.end(); };
    EXPECT_TRUE(imports("LoadLibraryExW"));
    // LoadLibraryW and LoadLibraryA take no flags, so a call to either would leave the search for
    // dependencies to the process's default order.
    EXPECT_FALSE(imports("LoadLibraryW"));
    EXPECT_FALSE(imports("LoadLibraryA"));
}

//--- which runtime is found

enum Placement {
    WITH_LIBRARY,
    WITHOUT_LIBRARY,
    RELATIVE_TO_CURRENT_FOLDER,  // registered as "relative\<folder>", with the library there
};

// Registrations are written in the order listed, and several cases list them opposite to the
// expected preference. StableBeforeBetaDevAndCanary writes canary first and stable last, so a
// loader that took the first one written would fail it.
struct Registration {
    HKEY root;
    Channel channel;
    const wchar_t* folder;  // under the scratch folder; named by the version it holds
    Placement placement;
};

enum FixedFolder {
    NO_FOLDER,
    EMPTY_TEXT,           // the argument given as ""
    VERSIONED_RUNTIME,    // a folder holding the probe with its version block
    UNVERSIONED_RUNTIME,  // a folder holding the probe without one
    FOLDER_WITHOUT_LIBRARY,
    OLD_RUNTIME,          // a folder holding the probe with a version below 86.0.616.0
};

// Where a setting comes from: the environment, or a policy of the machine or of the user.
enum SettingPlace { ENVIRONMENT, MACHINE_POLICY, USER_POLICY };

// For a setting from the environment valueName has no use, and the cases leave it out.
struct Setting {
    SettingPlace place;
    const wchar_t* name;       // the variable, or the policy
    const wchar_t* value;
    const wchar_t* valueName;  // a policy's value name; nullptr: the program's file name
};

// version and found go together: both are set when a runtime is expected, and both are nullptr
// when none is. For an installed runtime they are the same text, such as 120.0.2210.91. For a
// fixed folder found is "argument", "variable" or "policy", while the version comes from the
// library's file version or the default.
struct DiscoveryCase {
    const char* name;
    std::vector<Registration> registrations;
    FixedFolder argument;    // browserExecutableFolder, folder <scratch>\argument
    FixedFolder variable;    // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, folder <scratch>\variable
    const wchar_t* version;  // the version reported; nullptr when no runtime is found
    const wchar_t* found;    // the folder under the scratch folder whose library runs
    int runtimeType;         // 0 installed, 1 fixed folder
    FixedFolder policy = NO_FOLDER;  // the policy BrowserExecutableFolder, folder <scratch>\policy
    const wchar_t* policyValueName = nullptr;  // nullptr: the program's file name
    std::vector<Setting> settings = {};
};

// googletest finds this function by the argument's type and prints the case's name in messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DiscoveryCase& discovery, std::ostream* out) {
    *out << discovery.name;
}

const HKEY MACHINE = HKEY_LOCAL_MACHINE;
const HKEY USER = HKEY_CURRENT_USER;

// One case to a few lines.
// clang-format off
const DiscoveryCase DISCOVERY_CASES[] = {
    {"MachineRegistration", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER,
     L"120.0.2210.91", L"120.0.2210.91", 0},
    {"UserRegistration", {{USER, STABLE, L"119.0.2151.58", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER, L"119.0.2151.58",
     L"119.0.2151.58", 0},
    {"MachineBeforeUserWhateverTheChannel",
     {{USER, STABLE, L"121.0.2277.83", WITH_LIBRARY}, {MACHINE, CANARY, L"123.0.2400.1", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"123.0.2400.1", L"123.0.2400.1", 0},
    {"StableBeforeBetaDevAndCanary",
     {{MACHINE, CANARY, L"124.0.1.0", WITH_LIBRARY},
      {MACHINE, DEV, L"123.0.1.0", WITH_LIBRARY},
      {MACHINE, BETA, L"122.0.1.0", WITH_LIBRARY},
      {MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"121.0.1.0", L"121.0.1.0", 0},
    {"BetaBeforeDevAndCanary",
     {{USER, CANARY, L"124.0.1.0", WITH_LIBRARY},
      {USER, DEV, L"123.0.1.0", WITH_LIBRARY},
      {USER, BETA, L"122.0.1.0", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"122.0.1.0", L"122.0.1.0", 0},
    {"DevBeforeCanary", {{MACHINE, CANARY, L"124.0.1.0", WITH_LIBRARY}, {MACHINE, DEV, L"123.0.1.0", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"123.0.1.0", L"123.0.1.0", 0},
    {"BelowTheMinimumPassedOver",
     {{MACHINE, STABLE, L"86.0.615.99", WITH_LIBRARY}, {MACHINE, BETA, L"86.0.616.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"86.0.616.0", L"86.0.616.0", 0},
    {"OnlyBelowTheMinimum", {{MACHINE, STABLE, L"85.9999.0.0", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER, nullptr, nullptr, 0},
    {"FolderWithoutTheLibraryPassedOver",
     {{MACHINE, STABLE, L"120.0.2210.91", WITHOUT_LIBRARY}, {USER, STABLE, L"119.0.2151.58", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"119.0.2151.58", L"119.0.2151.58", 0},
    {"FolderNotNamedByAVersionPassedOver",
     {{MACHINE, STABLE, L"Application", WITH_LIBRARY}, {MACHINE, BETA, L"120.0.2210", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, nullptr, nullptr, 0},
    {"RelativeRegistrationIgnored",
     {{MACHINE, STABLE, L"122.0.2365.52", RELATIVE_TO_CURRENT_FOLDER}, {USER, CANARY, L"124.0.2450.2", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"124.0.2450.2", L"124.0.2450.2", 0},
    {"OnlyARelativeRegistration", {{MACHINE, STABLE, L"122.0.2365.52", RELATIVE_TO_CURRENT_FOLDER}}, NO_FOLDER,
     NO_FOLDER, nullptr, nullptr, 0},
    {"NothingAtAll", {}, NO_FOLDER, NO_FOLDER, nullptr, nullptr, 0},
    {"EmptyArgumentMeansTheInstalledRuntime", {{USER, DEV, L"123.0.1.0", WITH_LIBRARY}}, EMPTY_TEXT, NO_FOLDER,
     L"123.0.1.0", L"123.0.1.0", 0},
    {"VariableBeforeTheInstalledRuntime", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     VERSIONED_RUNTIME, PROBE_FILE_VERSION_TEXT, L"variable", 1},
    {"ArgumentBeforeTheVariable", {}, VERSIONED_RUNTIME, UNVERSIONED_RUNTIME, PROBE_FILE_VERSION_TEXT, L"argument", 1},
    {"FixedLibraryWithoutAFileVersion", {}, UNVERSIONED_RUNTIME, NO_FOLDER, DEFAULT_FIXED_VERSION, L"argument", 1},
    {"FixedFolderWithoutTheLibraryFindsNothing", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}},
     FOLDER_WITHOUT_LIBRARY, NO_FOLDER, nullptr, nullptr, 0},
    {"VariableWithoutTheLibraryFindsNothing", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     FOLDER_WITHOUT_LIBRARY, nullptr, nullptr, 0},
    // a fixed runtime below the minimum, however it is named, is refused like a registered one
    {"ArgumentBelowTheMinimumFindsNothing", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, OLD_RUNTIME,
     NO_FOLDER, nullptr, nullptr, 0},
    {"VariableBelowTheMinimumFindsNothing", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     OLD_RUNTIME, nullptr, nullptr, 0},
    // the administrator's fixed folder, after the caller's and the environment's
    {"PolicyFolderBeforeTheInstalledRuntime", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, PROBE_FILE_VERSION_TEXT, L"policy", 1, VERSIONED_RUNTIME},
    {"PolicyFolderForEveryProgram", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER,
     PROBE_FILE_VERSION_TEXT, L"policy", 1, VERSIONED_RUNTIME, L"*"},
    {"PolicyFolderOfAnotherProgramIgnored", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"120.0.2210.91", L"120.0.2210.91", 0, VERSIONED_RUNTIME, L"altro.exe"},
    {"VariableBeforeThePolicyFolder", {}, NO_FOLDER, VERSIONED_RUNTIME, PROBE_FILE_VERSION_TEXT, L"variable", 1,
     UNVERSIONED_RUNTIME},
    {"PolicyFolderBelowTheMinimumFindsNothing", {{MACHINE, STABLE, L"120.0.2210.91", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, nullptr, nullptr, 0, OLD_RUNTIME},
    // the channel search kind and the release channels
    {"LeastStableFirstFromTheEnvironment",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}, {MACHINE, CANARY, L"124.0.1.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"124.0.1.0", L"124.0.1.0", 0, NO_FOLDER, nullptr, {{ENVIRONMENT, SEARCH_KIND_VARIABLE, L"1"}}},
    {"LeastStableFirstFromAPolicy",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}, {MACHINE, DEV, L"123.0.1.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"123.0.1.0", L"123.0.1.0", 0, NO_FOLDER, nullptr,
     {{USER_POLICY, L"ChannelSearchKind", L"1", L"*"}}},
    {"SearchKindZeroKeepsTheOrder",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}, {MACHINE, CANARY, L"124.0.1.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"121.0.1.0", L"121.0.1.0", 0, NO_FOLDER, nullptr, {{ENVIRONMENT, SEARCH_KIND_VARIABLE, L"0"}}},
    {"EnvironmentBeforeThePolicy",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}, {MACHINE, CANARY, L"124.0.1.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"121.0.1.0", L"121.0.1.0", 0, NO_FOLDER, nullptr,
     {{ENVIRONMENT, SEARCH_KIND_VARIABLE, L"0"}, {MACHINE_POLICY, L"ChannelSearchKind", L"1", nullptr}}},
    {"OnlyTheReleaseChannelsNamed",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY},
      {MACHINE, BETA, L"122.0.1.0", WITH_LIBRARY},
      {MACHINE, DEV, L"123.0.1.0", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"122.0.1.0", L"122.0.1.0", 0, NO_FOLDER, nullptr,
     {{ENVIRONMENT, RELEASE_CHANNELS_VARIABLE, L"2, 1"}}},
    {"ReleaseChannelsLeastStableFirst",
     {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY},
      {MACHINE, BETA, L"122.0.1.0", WITH_LIBRARY},
      {MACHINE, DEV, L"123.0.1.0", WITH_LIBRARY}},
     NO_FOLDER, NO_FOLDER, L"123.0.1.0", L"123.0.1.0", 0, NO_FOLDER, nullptr,
     {{ENVIRONMENT, RELEASE_CHANNELS_VARIABLE, L"1,2"}, {ENVIRONMENT, SEARCH_KIND_VARIABLE, L"1"}}},
    {"ReleaseChannelsFromAPolicy",
     {{USER, STABLE, L"121.0.1.0", WITH_LIBRARY}, {USER, CANARY, L"124.0.1.0", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER,
     L"124.0.1.0", L"124.0.1.0", 0, NO_FOLDER, nullptr, {{MACHINE_POLICY, L"ReleaseChannels", L"3", nullptr}}},
    {"ReleaseChannelsNotInstalledFindNothing", {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}}, NO_FOLDER, NO_FOLDER,
     nullptr, nullptr, 0, NO_FOLDER, nullptr, {{ENVIRONMENT, RELEASE_CHANNELS_VARIABLE, L"3"}}},
    {"ReleaseChannelsThatNameNoneSearchThemAll", {{MACHINE, STABLE, L"121.0.1.0", WITH_LIBRARY}}, NO_FOLDER,
     NO_FOLDER, L"121.0.1.0", L"121.0.1.0", 0, NO_FOLDER, nullptr, {{ENVIRONMENT, RELEASE_CHANNELS_VARIABLE, L"4,x"}}},
};
// clang-format on

class RuntimeDiscovery : public LoaderTest, public ::testing::WithParamInterface<DiscoveryCase> {
protected:
    // Makes the fixed folder `name` as asked; gives the text to name it by, or nullptr for none.
    const wchar_t* fixedFolder(FixedFolder kind, const wchar_t* name, std::wstring* text) {
        *text = scratch_ / name;
        if (kind == VERSIONED_RUNTIME) placeRuntime(*text, VERSIONED_PROBE);
        if (kind == UNVERSIONED_RUNTIME) placeRuntime(*text, UNVERSIONED_PROBE);
        if (kind == OLD_RUNTIME) placeRuntime(*text, OLD_PROBE);
        if (kind == FOLDER_WITHOUT_LIBRARY) EXPECT_TRUE(makeDirs(*text + L"\\EBWebView\\x64"));
        // An empty text still gives a pointer that is not null, so the loader receives "" and not
        // nullptr. That is the difference between EMPTY_TEXT and NO_FOLDER.
        if (kind == EMPTY_TEXT) text->clear();
        // The pointer leads into *text, so the caller's string must live, unchanged, for as long
        // as the pointer is used.
        return kind == NO_FOLDER ? nullptr : text->c_str();
    }
};

// Builds the folders, registrations and settings of one case, then makes both loader calls with
// the same argument. The version query must report the expected text, and the environment call
// must load the expected library and no other placed probe.
TEST_P(RuntimeDiscovery, FindsTheRuntimeThatComesFirst) {
    const DiscoveryCase& discovery = GetParam();
    for (const Registration& registration : discovery.registrations) {
        std::wstring folder = scratch_ / registration.folder;
        std::wstring registered = folder;
        // The registered text becomes relative\122.0.2365.52 and the library is placed under
        // <scratch>\relative\122.0.2365.52, with the scratch folder as current folder. The path
        // would therefore resolve, and the entry can be passed over only because it is relative,
        // not because the file is absent.
        if (registration.placement == RELATIVE_TO_CURRENT_FOLDER) {
            registered = std::wstring(L"relative\\") + registration.folder;
            folder = scratch_ / registered;
            ASSERT_TRUE(SetCurrentDirectoryW(scratch_.path().c_str()));
        }
        if (registration.placement == WITHOUT_LIBRARY) {
            // All the folders are made and only the library is left out, so its absence is the one
            // thing that can disqualify this registration.
            ASSERT_TRUE(makeDirs(folder + L"\\EBWebView\\x64"));
        } else {
            placeRuntime(folder, VERSIONED_PROBE);
        }
        registerRuntime(registration.root, registration.channel, registered);
    }
    std::wstring argumentText;
    std::wstring variableText;
    const wchar_t* argument = fixedFolder(discovery.argument, L"argument", &argumentText);
    // The variable is set only when the case asks for a folder; otherwise it stays unset, as SetUp
    // left it.
    if (fixedFolder(discovery.variable, L"variable", &variableText) != nullptr) {
        setEnv(FIXED_FOLDER_VARIABLE, variableText);
    }
    std::wstring policyText;
    if (fixedFolder(discovery.policy, L"policy", &policyText) != nullptr) {
        setPolicy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", discovery.policyValueName, policyText);
    }
    for (const Setting& setting : discovery.settings) {
        if (setting.place == ENVIRONMENT) setEnv(setting.name, setting.value);
        if (setting.place != ENVIRONMENT) {
            setPolicy(setting.place == MACHINE_POLICY ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, setting.name,
                      setting.valueName, setting.value);
        }
    }
    // registerRuntime and setPolicy end only themselves when an ASSERT in them fails. Stopping
    // here keeps a half-made setup from being judged as the loader's result.
    if (HasFatalFailure()) return;

    // The output starts out pointing at this text, so a loader that fails without touching it is
    // told apart from one that sets it to nullptr, as the check after NOT_FOUND demands. It is an
    // array and not a literal because LPWSTR points to writable text.
    wchar_t sentinel[] = L"not written";
    LPWSTR version = sentinel;
    HRESULT queried = loaderExports().queryVersion(argument, &version);
    if (discovery.version == nullptr) {
        EXPECT_EQ(queried, NOT_FOUND);
        EXPECT_EQ(version, nullptr);
    } else {
        EXPECT_EQ(queried, S_OK);
        ASSERT_NE(version, nullptr);
        // Both pointer checks are fatal because the code below reads the string and hands it to
        // CoTaskMemFree, which must get neither the sentinel nor any other memory that is not the
        // task allocator's.
        ASSERT_NE(version, sentinel);
        EXPECT_EQ(utf8(version), utf8(discovery.version));
        EXPECT_TRUE(taskMemorySpy().allocated(version)) << "the version string is not from CoTaskMemAlloc";
        CoTaskMemFree(version);
    }

    CountingHandler handler;
    // The name has a space and a character outside ASCII, so a path that was split or went through
    // a narrow code page on its way to the runtime would not compare equal.
    std::wstring userData = scratch_ / L"dati \u00e8";
    HRESULT created = loaderExports().createEnvironment(argument, userData.c_str(), nullptr, &handler);
    EXPECT_EQ(handler.invoked, 0) << "the loader answers through its result; the runtime calls the handler";
    EXPECT_EQ(handler.references, 1);
    // The / binds tighter than the +, so the library's relative path is appended to the finished
    // folder path. When nothing should be found the text stays empty and matches no placed
    // library.
    std::wstring expected = discovery.found != nullptr ? scratch_ / discovery.found + RUNTIME_LIBRARY : std::wstring();
    // Tells whether the loop met the expected library. Without it a case that names a folder it
    // never makes would run none of the detailed checks and still pass.
    bool expectedPlaced = false;
    for (const std::wstring& library : libraries_) {
        ProbeCall call = {};
        bool loaded = probeCallOf(library, &call);
        if (library != expected) {
            // Every other placed probe must still be unloaded, so the loader may not load a
            // candidate just to look at it and then leave it in the process.
            EXPECT_FALSE(loaded) << "loaded " << utf8(library);
            continue;
        }
        expectedPlaced = true;
        ASSERT_TRUE(loaded) << "never loaded " << utf8(library);
        EXPECT_EQ(created, PROBE_RUNTIME_RESULT);
        // The count belongs to this copy of the probe, so 1 shows that the loader called the entry
        // point once and did not try again.
        EXPECT_EQ(call.calls, 1);
        EXPECT_TRUE(call.checkRunningInstance);
        EXPECT_EQ(call.runtimeType, discovery.runtimeType);
        EXPECT_FALSE(call.userDataFolderNull);
        EXPECT_EQ(utf8(call.userDataFolder), utf8(userData));
        EXPECT_EQ(call.handler, static_cast<void*>(&handler));
        EXPECT_EQ(call.optionsQuery, S_OK);
        EXPECT_EQ(call.targetVersion.result, S_OK);
        // The options that the loader makes must carry the same version that the query reported.
        // For a fixed library without a version block, both are 146.0.3856.49.
        EXPECT_EQ(utf8(call.targetVersion.text), utf8(discovery.version)) << "target version of the loader's options";
    }
    if (discovery.found == nullptr) EXPECT_EQ(created, NOT_FOUND);
    EXPECT_EQ(expectedPlaced, discovery.found != nullptr) << "the case names a folder it does not make";
}

// The empty prefix leaves test names such as
// RuntimeDiscovery.FindsTheRuntimeThatComesFirst/NothingAtAll. googletest needs each case name to
// be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(,
                         RuntimeDiscovery,
                         ::testing::ValuesIn(DISCOVERY_CASES),
                         [](const ::testing::TestParamInfo<DiscoveryCase>& info) {
                             return std::string(info.param.name);
                         });

// A relative fixed folder is the program's, not the current folder's: with one of that name in
// both places, the one beside the test program runs.
TEST_F(LoaderTest, RelativeFixedFolderIsBesideTheProgram) {
    // The folder beside the program is shared by every run, unlike the scratch folder. The process
    // id keeps two processes running at once from using the same name.
    std::wstring name = L"runtime-" + std::to_wstring(GetCurrentProcessId());
    std::wstring besideProgram = binPath(name);
    // The destructor runs when the test body ends, also after a failed ASSERT, but before
    // TearDown. The folder beside the program is not in the scratch folder, so it has to be
    // removed here.
    struct RemovedAtEnd {
        std::wstring path;
        ~RemovedAtEnd() { removeTree(path); }
    } removed = {besideProgram};
    // The two builds make the choice visible in the query: the one beside the program reports
    // PROBE_FILE_VERSION_TEXT, while the one in the current folder has no version block and would
    // give the default version.
    std::wstring library = placeRuntime(besideProgram, VERSIONED_PROBE);
    std::wstring inCurrentFolder = placeRuntime(scratch_ / name, UNVERSIONED_PROBE);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch_.path().c_str()));

    LPWSTR version = nullptr;
    EXPECT_EQ(loaderExports().queryVersion(name.c_str(), &version), S_OK);
    EXPECT_EQ(utf8(version != nullptr ? version : L"(null)"), utf8(PROBE_FILE_VERSION_TEXT));
    CoTaskMemFree(version);
    CountingHandler handler;
    EXPECT_EQ(loaderExports().createEnvironment(name.c_str(), nullptr, nullptr, &handler), PROBE_RUNTIME_RESULT);
    ProbeCall call = {};
    EXPECT_TRUE(probeCallOf(library, &call));
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.runtimeType, 1);
    EXPECT_FALSE(call.userDataFolderNull);
    EXPECT_EQ(lstrcmpiW(call.userDataFolder, (binPath(L"loader_tests.exe") + L".WebView2").c_str()), 0)
        << "without a folder from the caller, the default one beside the program: " << utf8(call.userDataFolder);
    EXPECT_EQ(GetModuleHandleW(inCurrentFolder.c_str()), nullptr);
    // The probe has to be unloaded before removed is destroyed, because Windows does not delete a
    // library that is loaded. TearDown then finds no module at that path and does not free it a
    // second time.
    FreeLibrary(GetModuleHandleW(library.c_str()));
}

//--- the environment call

TEST_F(LoaderTest, OwnOptionsAreReadTheWayTheRuntimeReadsThem) {
    std::wstring library = installRuntime(L"128.0.2739.42");
    CountingHandler handler;
    // Null options make the loader supply an object of its own, and that object is what the rest
    // of this test examines through the probe's record.
    ASSERT_EQ(loaderExports().createEnvironment(nullptr, nullptr, nullptr, &handler), PROBE_RUNTIME_RESULT);
    ProbeCall call = {};
    ASSERT_TRUE(probeCallOf(library, &call));
    EXPECT_EQ(call.runtimeType, 0);
    EXPECT_FALSE(call.userDataFolderNull);
    EXPECT_EQ(lstrcmpiW(call.userDataFolder, (binPath(L"loader_tests.exe") + L".WebView2").c_str()), 0)
        << "without a folder from the caller, the default one beside the program: " << utf8(call.userDataFolder);
    ASSERT_NE(call.options, nullptr) << "the runtime was given no options";
    EXPECT_EQ(call.optionsQuery, S_OK);
    EXPECT_EQ(call.unknownQuery, S_OK);
    EXPECT_TRUE(call.sameIdentity);
    // An interface for later options that the object does not have must be refused with
    // E_NOINTERFACE and a nulled output, so that a runtime which asks for it can go on without it.
    EXPECT_EQ(call.laterOptionsQuery, E_NOINTERFACE);
    EXPECT_TRUE(call.laterOptionsNulled);

    EXPECT_EQ(call.targetVersion.result, S_OK);
    EXPECT_FALSE(call.targetVersion.null);
    EXPECT_EQ(utf8(call.targetVersion.text), "128.0.2739.42");
    // Seeing the address in both sets shows that the loader allocated the string with the task
    // allocator and that the reader could release it with CoTaskMemFree.
    EXPECT_TRUE(taskMemorySpy().allocated(call.targetVersion.pointer) &&
                taskMemorySpy().freed(call.targetVersion.pointer))
        << "the target version is not a CoTaskMemAlloc'd copy";
    // Properties without a value succeed and give a null string. A failure code or an allocated
    // empty text would be a different answer to the runtime.
    const ProbeString* unset[] = {&call.additionalArguments, &call.language};
    for (const ProbeString* string : unset) {
        EXPECT_EQ(string->result, S_OK);
        EXPECT_TRUE(string->null);
    }
    EXPECT_EQ(call.singleSignOnResult, S_OK);
    EXPECT_EQ(call.singleSignOn, FALSE);
    EXPECT_EQ(call.targetVersionWithoutOut, E_POINTER);

    // The probe kept a reference past the call: the object still answers, and the probe's
    // reference is the last one.
    ProbeString again = {};
    EXPECT_EQ(releaseKeptOptions(library, &again), 0u);
    EXPECT_EQ(again.result, S_OK);
    EXPECT_EQ(utf8(again.text), "128.0.2739.42");
    EXPECT_EQ(handler.invoked, 0);
    EXPECT_EQ(handler.references, 1);
}

TEST_F(LoaderTest, CallersOptionsArePassedOnUnchanged) {
    std::wstring library = installRuntime(L"128.0.2739.42");
    CallerOptions options;
    CountingHandler handler;
    ASSERT_EQ(loaderExports().createEnvironment(nullptr, nullptr, &options, &handler), PROBE_RUNTIME_RESULT);
    ProbeCall call = {};
    ASSERT_TRUE(probeCallOf(library, &call));
    // Equal addresses show that the runtime got the caller's own object and not a copy or a
    // wrapper around it.
    EXPECT_EQ(call.options, static_cast<void*>(static_cast<IUnknown*>(&options)));
    EXPECT_EQ(utf8(call.targetVersion.text), "125.0.2535.51");
    EXPECT_EQ(utf8(call.language.text), "it-IT");
    EXPECT_EQ(utf8(call.additionalArguments.text), "--disable-features=Translate");
    EXPECT_EQ(call.singleSignOn, TRUE);
    ProbeString again = {};
    // One reference is left, the test's own, where the loader's own options go down to 0 in the
    // test before. The object is on the stack, so nothing is freed in either case.
    EXPECT_EQ(releaseKeptOptions(library, &again), 1u);
    EXPECT_EQ(options.references, 1) << "the loader kept or dropped a reference to the caller's options";
}

// A runtime folder whose library cannot start the environment: the call fails with the reason
// and the handler is never called.
TEST_F(LoaderTest, RuntimeLibraryThatCannotBeUsedFailsTheCall) {
    const struct {
        const char* name;
        std::function<bool(const std::wstring& library)> make;
        // S_OK serves as a marker here, since a success can never be the expected result in this
        // test. Such a row only has to fail, and the exact code is compared for the others.
        HRESULT expected;  // S_OK: any failure
    } LIBRARIES[] = {
        {"WithoutTheEntryPoint",
         [](const std::wstring& library) {
             return CopyFileW(standinLoaderPath(L"WebView2Loader-faulting.dll").c_str(), library.c_str(), FALSE) != 0;
         },
         HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
        {"NotALibrary", [](const std::wstring& library) { return writeFile(library, "MZ, ma non una libreria"); },
         S_OK},
    };
    for (const auto& broken : LIBRARIES) {
        SCOPED_TRACE(broken.name);
        // Each row gets its own folder with a valid version for a name, 122.0.2365.2 for the first
        // and 122.0.2365.1 for the second, so the search accepts both. The second registration
        // overwrites the first, because both use the stable key of the machine.
        std::wstring folder = scratch_ / (std::wstring(L"122.0.2365.") + (broken.expected == S_OK ? L"1" : L"2"));
        std::wstring library = folder + RUNTIME_LIBRARY;
        ASSERT_TRUE(makeDirs(folder + L"\\EBWebView\\x64"));
        ASSERT_TRUE(broken.make(library));
        registerRuntime(HKEY_LOCAL_MACHINE, STABLE, folder);
        CountingHandler handler;
        HRESULT result = loaderExports().createEnvironment(nullptr, nullptr, nullptr, &handler);
        EXPECT_TRUE(FAILED(result)) << std::hex << result;
        if (broken.expected != S_OK) EXPECT_EQ(result, broken.expected);
        EXPECT_EQ(handler.invoked, 0);
        // After a failure the loader must have given back its own load. These libraries are not in
        // libraries_, so TearDown would not unload them.
        EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr) << "the library was left loaded";
    }
}

// The runtime's library brings its dependencies from its own folder or from the system's, never
// from the current folder, where the standard search would find a planted copy first.
TEST_F(LoaderTest, RuntimeDependenciesComeFromItsOwnFolderOrTheSystem) {
    const std::wstring planted = buildPath(L"planted\\planted-probe.dll");
    std::wstring folder = scratch_ / L"fissa";
    std::wstring library = folder + RUNTIME_LIBRARY;
    ASSERT_TRUE(makeDirs(folder + L"\\EBWebView\\x64"));
    // This probe needs planted-probe.dll to load. It is copied by hand because placeRuntime knows
    // only the three other builds, and is then added to libraries_ so that TearDown unloads it.
    ASSERT_TRUE(CopyFileW(binPath(L"probe-runtime-importing.dll").c_str(), library.c_str(), FALSE));
    libraries_.push_back(library);
    std::wstring current = scratch_ / L"corrente";
    ASSERT_TRUE(makeDirs(current));
    ASSERT_TRUE(CopyFileW(planted.c_str(), (current + L"\\planted-probe.dll").c_str(), FALSE));
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));

    CountingHandler handler;
    // The dependency exists only in the current folder at this point. ERROR_MOD_NOT_FOUND
    // therefore shows that the search did not look there, since finding the copy would have let
    // the library load.
    EXPECT_EQ(loaderExports().createEnvironment(folder.c_str(), nullptr, nullptr, &handler),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(L"planted-probe.dll"), nullptr) << "the copy in the current folder was loaded";
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr);

    std::wstring besideLibrary = folder + L"\\EBWebView\\x64\\planted-probe.dll";
    ASSERT_TRUE(CopyFileW(planted.c_str(), besideLibrary.c_str(), FALSE));
    // Nothing has changed but the copy beside the library, so success now shows that the first
    // call failed for want of the dependency and for no other reason.
    EXPECT_EQ(loaderExports().createEnvironment(folder.c_str(), nullptr, nullptr, &handler), PROBE_RUNTIME_RESULT);
    HMODULE dependency = GetModuleHandleW(L"planted-probe.dll");
    ASSERT_NE(dependency, nullptr);
    wchar_t loadedFrom[MAX_PATH] = {};
    // The current folder still holds its copy, so a loaded module of that name is not proof
    // enough. Its full path tells which of the two was taken.
    GetModuleFileNameW(dependency, loadedFrom, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(loadedFrom, besideLibrary.c_str()), 0) << utf8(loadedFrom);
}

TEST_F(LoaderTest, NullPointersAreRefusedBeforeTheRuntimeIsLoaded) {
    // A usable runtime is installed so that the search could succeed. E_POINTER then comes from
    // the check of the arguments, and the probe must still be unloaded after both calls.
    std::wstring library = installRuntime(L"128.0.2739.42");
    EXPECT_EQ(loaderExports().queryVersion(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(loaderExports().createEnvironment(nullptr, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr) << "the runtime was loaded";
}

}  // namespace
