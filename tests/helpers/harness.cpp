/*
 * Wraps the Win32 calls that tests need for files, resources, registry keys and child processes,
 * and mostly reports failure through return values such as false, 0 or an empty string. A run goes
 * through runChild, which installs the message box hook, starts the process with an environment
 * block built from the changes in ChildEnv, then alternates between short waits and a watcher that
 * reads and answers dialogs until the process ends or its time is up. Image questions are answered
 * by mapping the file and walking its import or export tables. The hook and the scratch folder
 * counter are shared by the whole test process; the rest of the state lives in the caller's
 * objects.
 */
#include "harness.h"

#include "workspace/datafolder.h"

#include "msgbox_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

// Cuts the running executable's full path at its last separator, so the result has no trailing
// backslash: C:\b\tests\t.exe gives C:\b\tests.
std::wstring testBinDir() {
    wchar_t path[4096];
    DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    std::wstring full(path, length);
    return full.substr(0, full.find_last_of(L"\\/"));
}

std::wstring binPath(const std::wstring& name) {
    return testBinDir() + L"\\" + name;
}

// Goes one level above the test folder: with tests in C:\b\tests, the relative path
// "standin\x.dll" becomes C:\b\standin\x.dll.
std::wstring buildPath(const std::wstring& relative) {
    std::wstring bin = testBinDir();
    return bin.substr(0, bin.find_last_of(L"\\/")) + L"\\" + relative;
}

std::wstring standinLoaderPath(const std::wstring& name) {
    return buildPath(L"standin\\" + name);
}

std::wstring standinRuntimeFolder() {
    return buildPath(L"standin-runtime");
}

//--- scratch folders

static std::wstring scratchRoot() {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring root(temp, length);
    // GetTempPathW returns a path that ends in a backslash; dropping it keeps the joined path from
    // having two in a row.
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    root += L"\\schemora-tests";
    // The result is ignored because the folder usually exists from an earlier run. If it truly
    // cannot be made, ScratchDir's own creation fails and reports it.
    CreateDirectoryW(root.c_str(), nullptr);
    return root;
}

ScratchDir::ScratchDir(const std::wstring& hint) {
    // Shared by all objects of the process, so two made within the same tick still get different
    // names, such as t-4120-98765-1 and t-4120-98765-2.
    static unsigned counter = 0;
    std::wstring root = scratchRoot();
    for (;;) {
        path_ = root + L"\\" + hint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        // Only a name that is already taken is worth another try with the next counter value. Any
        // other error would repeat forever, so it is recorded as a test failure, and path_ is left
        // naming a folder that was not made.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a scratch folder under " << utf8(root);
            break;
        }
    }
}

ScratchDir::~ScratchDir() {
    // Files inside must be closed by now: removeTree skips what it cannot delete and reports
    // nothing.
    removeTree(path_);
}

//--- files

bool writeFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file first, so old content longer than the new bytes
    // leaves no tail. The parent folder must exist; makeDirs can create it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty content skips the write, and written stays 0, which equals the size, so creating an
    // empty file counts as success.
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool readFile(const std::wstring& path, std::string* bytes) {
    // Sharing read, write and delete lets the file be read while another process, such as a
    // program under test, still has it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) {
        bytes->assign((size_t)size.QuadPart, '\0');
        DWORD read = 0;
        // An empty file succeeds without a read. A short read returns false although *bytes has
        // already been resized, so callers must not use the content after a failure.
        ok = size.QuadPart == 0 || (ReadFile(file, &(*bytes)[0], (DWORD)size.QuadPart, &read, nullptr) &&
                                    read == (DWORD)size.QuadPart);
    }
    CloseHandle(file);
    return ok;
}

std::string readFileOr(const std::wstring& path, const std::string& fallback) {
    std::string bytes;
    // Returning the fallback here also hides any partly filled buffer that a failed readFile
    // leaves behind.
    return readFile(path, &bytes) ? bytes : fallback;
}

// Only '\n' separates, so a '\r' before it stays in the line. "a\n\nb\n" gives "a", "" and "b":
// after the last '\n' the position equals the size and the loop stops.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool pathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectoryPath(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Builds the missing parents first by recursion, then the folder itself. An existing folder is
// success; an existing file of that name is not.
bool makeDirs(const std::wstring& path) {
    if (isDirectoryPath(path)) return true;
    size_t cut = path.find_last_of(L"\\/");
    // The limit of 2 stops the recursion at a drive: in C:\a the separator is at index 2, so C: is
    // not tried. The parents' results are ignored because the last step fails anyway if one is
    // missing.
    if (cut != std::wstring::npos && cut > 2) makeDirs(path.substr(0, cut));
    // The second check accepts a folder that appeared between the first check and the creation,
    // for instance one made by another process.
    return CreateDirectoryW(path.c_str(), nullptr) || isDirectoryPath(path);
}

// Deletes depth first, since RemoveDirectoryW takes only an empty folder. A missing path is fine,
// and failures along the way are silent.
void removeTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileW refuses a read-only file, so the attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            // "." and ".." are listed in the folder too; following them would recurse into the
            // folder itself or climb to its parent.
            if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
        } while (FindNextFileW(search, &entry));
        // The search handle must be closed before RemoveDirectoryW, as an open one keeps the
        // folder in use.
        FindClose(search);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

// Joins the two halves into one count of 100-nanosecond steps, so times can be compared and
// shifted as plain numbers: one second is 10,000,000.
static uint64_t toValue(FILETIME time) {
    return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

uint64_t lastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return toValue(data.ftLastWriteTime);
}

bool setLastWriteTime(const std::wstring& path, uint64_t fileTime) {
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened, so this works for folders
    // as well as files. Write access to the attributes is enough to set the time.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME time;
    time.dwLowDateTime = (DWORD)fileTime;
    time.dwHighDateTime = (DWORD)(fileTime >> 32);
    // The two null arguments leave the creation and last access times as they are.
    BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok != 0;
}

uint64_t fileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return toValue(now);
}

// Converts in two passes, the first only to get the size. Passing the explicit length keeps a
// terminator out of the count, but a length of 0 is an error for the call, hence the early return
// for empty text.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& utf8Text) {
    if (utf8Text.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), (int)utf8Text.size(), nullptr, 0);
    std::wstring out((size_t)size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), (int)utf8Text.size(), &out[0], size);
    return out;
}

//--- resources

bool copyWithRcData(const std::wstring& source, const std::wstring& destination, WORD id, const std::string* bytes) {
    // FALSE lets the copy replace an existing destination; the source file itself is not changed.
    if (!CopyFileW(source.c_str(), destination.c_str(), FALSE)) return false;
    HANDLE update = BeginUpdateResourceW(destination.c_str(), FALSE);
    if (update == nullptr) return false;
    // A null `bytes` passes no data and size 0, which asks for the resource to be removed. The
    // language must match the existing entry's for it to be replaced; another language would be
    // added beside it.
    BOOL ok = UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              bytes != nullptr ? (void*)bytes->data() : nullptr,
                              bytes != nullptr ? (DWORD)bytes->size() : 0);
    // The update handle has to be ended even after a failure; the second argument then discards
    // the change instead of writing it.
    return EndUpdateResourceW(update, !ok) && ok;
}

// An unloadable module, a missing resource and an empty one all give an empty string, so callers
// cannot tell them apart. The bytes are copied out before FreeLibrary makes the pointer invalid.
std::string readRcDataOf(const std::wstring& module, WORD id) {
    HMODULE image = LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return std::string();
    std::string bytes;
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (found != nullptr) {
        HGLOBAL loaded = LoadResource(image, found);
        const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
        if (data != nullptr) bytes.assign(data, SizeofResource(image, found));
    }
    FreeLibrary(image);
    return bytes;
}

//--- images

namespace {

// Mapped as an image but not run, so the headers and the tables are at their RVAs.
struct MappedImage {
    // This flag maps the sections at their image layout without calling DllMain or loading the
    // imported libraries. A load as a data file would not give that layout.
    explicit MappedImage(const std::wstring& path)
        : module(LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
    ~MappedImage() {
        if (module != nullptr) FreeLibrary(module);
    }
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    // The module handle is the address of the mapped DOS header, so adding an RVA to it gives a
    // usable pointer. Such pointers last only as long as this object, which is why the functions
    // below copy names into strings.
    const BYTE* base() const { return (const BYTE*)module; }
    // The data directory `entry`, or nullptr when the image has none.
    const BYTE* directory(int entry) const {
        if (module == nullptr) return nullptr;
        const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base();
        const IMAGE_NT_HEADERS64* nt = (const IMAGE_NT_HEADERS64*)(base() + dos->e_lfanew);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
        DWORD address = nt->OptionalHeader.DataDirectory[entry].VirtualAddress;
        // An address of 0 marks an absent directory; without this test the caller would read the
        // DOS header as a table.
        return address != 0 ? base() + address : nullptr;
    }

    // Owned by this object; null when the file could not be loaded, in which case directory()
    // returns nullptr.
    HMODULE module;
};

}  // namespace

std::vector<std::string> importedLibraries(const std::wstring& path) {
    MappedImage image(path);
    std::vector<std::string> names;
    const IMAGE_IMPORT_DESCRIPTOR* import = (const IMAGE_IMPORT_DESCRIPTOR*)image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    // The table ends with a zeroed descriptor. A null start, from an unmappable image or one
    // without imports, ends the loop at once and gives an empty list.
    for (; import != nullptr && import->Name != 0; import++) {
        std::string name = (const char*)(image.base() + import->Name);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> importedFunctions(const std::wstring& path, const std::string& library) {
    MappedImage image(path);
    std::vector<std::string> names;
    const IMAGE_IMPORT_DESCRIPTOR* import = (const IMAGE_IMPORT_DESCRIPTOR*)image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (; import != nullptr && import->Name != 0; import++) {
        if (lstrcmpiA((const char*)(image.base() + import->Name), library.c_str()) != 0) continue;
        // The original table keeps the names even when the loader writes function addresses into
        // the other one, so it is preferred. Some linkers leave it out, and then FirstThunk holds
        // the names.
        DWORD table = import->OriginalFirstThunk != 0 ? import->OriginalFirstThunk : import->FirstThunk;
        for (const IMAGE_THUNK_DATA64* thunk = (const IMAGE_THUNK_DATA64*)(image.base() + table);
             thunk->u1.AddressOfData != 0; thunk++) {
            // An import by ordinal has the top bit set and carries a number rather than the RVA of
            // a name, so reading it as a name would go to a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL64(thunk->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* byName = (const IMAGE_IMPORT_BY_NAME*)(image.base() + thunk->u1.AddressOfData);
            names.push_back((const char*)byName->Name);
        }
    }
    return names;
}

std::vector<std::string> exportedNames(const std::wstring& path) {
    MappedImage image(path);
    std::vector<std::string> names;
    const IMAGE_EXPORT_DIRECTORY* exports = (const IMAGE_EXPORT_DIRECTORY*)image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (exports == nullptr) return names;
    const DWORD* nameAddresses = (const DWORD*)(image.base() + exports->AddressOfNames);
    // NumberOfNames counts only the named exports, so functions exported by ordinal alone do not
    // appear.
    for (DWORD i = 0; i < exports->NumberOfNames; i++) names.push_back((const char*)(image.base() + nameAddresses[i]));
    return names;
}

// The C runtime, libgcc and winpthread are linked in statically: what remains is the system's.
static bool isSystemLibrary(const std::string& lowerCaseName) {
    // The comparison is exact, so names must arrive in lower case, as importedLibraries returns
    // them. A new system dependency of the build has to be added here.
    static const char* const SYSTEM[] = {"kernel32.dll", "user32.dll", "shell32.dll", "ole32.dll",
                                         "advapi32.dll", "msvcrt.dll", "ucrtbase.dll", "gdi32.dll",
                                         "ntdll.dll",    "combase.dll", "version.dll", "shlwapi.dll"};
    for (const char* system : SYSTEM) {
        if (lowerCaseName == system) return true;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // for the many API set names.
    return lowerCaseName.rfind("api-ms-win-", 0) == 0;
}

void expectOnlySystemLibraries(const std::wstring& path) {
    std::vector<std::string> imported = importedLibraries(path);
    // An unmappable file also gives an empty list, and the loop below would then pass without
    // having checked anything.
    ASSERT_FALSE(imported.empty()) << "no imports read from " << utf8(path);
    for (const std::string& name : imported) EXPECT_TRUE(isSystemLibrary(name)) << name << " is not a system library";
}

//--- registry

// The registry view (KEY_WOW64_32KEY or KEY_WOW64_64KEY) as a RegGetValueW flag.
static DWORD viewFlag(REGSAM view) {
    // RegGetValueW takes the view among its own RRF flags, not as the access bits that the open
    // and create calls use; 0 leaves the process's default view.
    if (view == KEY_WOW64_32KEY) return RRF_SUBKEY_WOW6432KEY;
    return view == KEY_WOW64_64KEY ? RRF_SUBKEY_WOW6464KEY : 0;
}

// A null `value` reads the key's default value. *data changes only on success; a missing value, a
// non-string type such as REG_DWORD or text too long for the 8192-character buffer returns false.
bool readRegString(HKEY root, const std::wstring& key, const wchar_t* value, std::wstring* data, REGSAM view) {
    wchar_t buffer[8192];
    DWORD size = sizeof buffer;
    if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ | viewFlag(view), nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    data->assign(buffer);
    return true;
}

uint64_t regKeyWriteTime(HKEY root, const std::wstring& key) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return 0;
    FILETIME written = {};
    LSTATUS status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &written);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? toValue(written) : 0;
}

// Succeeds only when the key can be opened for reading, so a key that denies access counts as
// absent.
bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

bool writeRegString(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& data, REGSAM view) {
    HKEY handle;
    // Opens the key or creates it together with any missing parents, so cleaning up after a test
    // may involve more than the last key.
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The size is in bytes and includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    LSTATUS status = RegSetValueExW(handle, value, 0, REG_SZ, (const BYTE*)data.c_str(),
                                    (DWORD)((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

void deleteRegValue(HKEY root, const std::wstring& key, const wchar_t* value, REGSAM view) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | view, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueW(handle, value);
    RegCloseKey(handle);
}

// Works in two steps: RegDeleteTreeW with a null subkey empties the opened key but leaves the key
// itself, and RegDeleteKeyExW then removes it, which requires that no subkeys are left. Opening
// the key by hand is what applies the view to the first step.
void deleteRegTree(HKEY root, const std::wstring& key, REGSAM view) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &handle) == ERROR_SUCCESS) {
        RegDeleteTreeW(handle, nullptr);
        RegCloseKey(handle);
    }
    RegDeleteKeyExW(root, key.c_str(), view, 0);
}

//--- running a program

std::wstring quoteArg(const std::wstring& argument) {
    // Only wraps the text; quotes already inside it are not escaped.
    return L"\"" + argument + L"\"";
}

// Windows ignores case in variable names, so the environment map is keyed by this form while the
// original spelling is kept in the value.
static std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = (wchar_t)towupper(c);
    return text;
}

// The test's own environment with the changes applied, as CreateProcessW takes it.
static std::vector<wchar_t> environmentBlock(const ChildEnv& env) {
    // The map joins names that differ only in case and keeps them sorted, the order in which
    // Windows expects an environment block.
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> variables;  // by upper-case name
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* at = strings; *at != 0; at += wcslen(at) + 1) {
        std::wstring entry = at;
        // Starting at index 1 splits "=C:=C:\work" into the name "=C:" and the value "C:\work";
        // starting at 0 would give an empty name.
        size_t equals = entry.find(L'=', 1);  // names like "=C:" start with '='
        if (equals == std::wstring::npos) continue;
        std::wstring name = entry.substr(0, equals);
        variables[upper(name)] = {name, entry.substr(equals + 1)};
    }
    FreeEnvironmentStringsW(strings);
    for (const std::wstring& name : env.remove) variables.erase(upper(name));
    // Changes come after removals, so a name listed in both ends up set. An inherited "Path" is
    // replaced by a given "PATH", not repeated.
    for (const auto& item : env.set) variables[upper(item.first)] = {item.first, item.second};
    std::vector<wchar_t> block;
    for (const auto& item : variables) {
        std::wstring entry = item.second.first + L"=" + item.second.second;
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(0);
    }
    // Each entry has its own terminator, and this extra one ends the whole block.
    block.push_back(0);
    return block;
}

// Carries the wanted process into the EnumWindows callback and the matching windows back out.
struct BoxSearch {
    DWORD processId;
    std::vector<HWND> found;
};

static BOOL CALLBACK collectBoxes(HWND window, LPARAM context) {
    BoxSearch* search = (BoxSearch*)context;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    // #32770 is the system's dialog class, which message boxes use, so other visible dialogs of
    // the process match too. Hidden ones are left for a later poll.
    if (owner == search->processId && lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        search->found.push_back(window);
    }
    // Returning TRUE keeps the enumeration going, so several open boxes are found in one pass.
    return TRUE;
}

static MessageBoxSeen readBox(HWND box) {
    MessageBoxSeen seen;
    seen.caption = msgbox::caption(box);
    seen.text = msgbox::text(box);
    seen.okButtonOnly = msgbox::okButtonOnly(box);
    // The probe hook names the icon inside the box's own process (see msgbox_probe.cpp).
    INT_PTR kind = 0;
    // The property may arrive a little after the box becomes visible, so this waits up to 50 * 10
    // ms = half a second before giving up.
    for (int attempt = 0; attempt < 50 && kind == 0; attempt++) {
        kind = (INT_PTR)GetPropW(box, L"SchemoraTest.IconKind");
        if (kind == 0) Sleep(10);
    }
    seen.iconKnown = kind != 0;
    // The stored number is the icon's value plus 1, since GetPropW returns 0 for a missing
    // property and an icon value of 0 would look the same.
    seen.errorIcon = kind == msgbox::ERROR_ICON + 1;
    return seen;
}

// Meant to be called repeatedly with one watcher per run. Handles of closed windows are dropped
// first, because Windows can reuse a handle value for a new box, which would then be skipped.
void MessageBoxWatcher::poll(DWORD processId, std::vector<MessageBoxSeen>* boxes) {
    // A box already answered stays skipped until it is gone.
    for (auto at = answered_.begin(); at != answered_.end();) at = IsWindow(*at) ? std::next(at) : answered_.erase(at);
    BoxSearch search = {processId, {}};
    EnumWindows(collectBoxes, (LPARAM)&search);
    for (HWND box : search.found) {
        if (answered_.count(box) != 0) continue;
        answered_.insert(box);
        // The box must be read before it is answered, as its text and properties go away with the
        // window.
        boxes->push_back(readBox(box));
        // Posting does not wait for the box to close, so it may still be visible at the next poll;
        // answered_ keeps it from being recorded twice. The message has the form that a click on
        // the OK button sends.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
    }
}

// A global CBT hook from msgbox-probe.dll, installed once for the whole test process.
static void installMessageBoxProbe() {
    static bool installed = false;
    if (installed) return;
    // Set before the attempt, so a failure is reported once rather than again for each later run.
    installed = true;
    HMODULE probe = LoadLibraryW(binPath(L"msgbox-probe.dll").c_str());
    HOOKPROC proc = probe != nullptr ? (HOOKPROC)(void*)GetProcAddress(probe, "messageBoxProbe") : nullptr;
    // Thread id 0 makes the hook cover all threads of the desktop, including those of child
    // processes. The library stays loaded because the hook procedure lives in it.
    if (proc == nullptr || SetWindowsHookExW(WH_CBT, proc, probe, 0) == nullptr) {
        ADD_FAILURE() << "cannot install the message box probe";
    }
}

bool startChild(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env, DWORD flags,
                PROCESS_INFORMATION* process) {
    std::wstring commandLine = quoteArg(exe);
    if (!argumentText.empty()) commandLine += L" " + argumentText;
    // CreateProcessW may write into the command line, so it needs a modifiable, terminated buffer
    // rather than the string's own data.
    std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
    command.push_back(0);
    std::vector<wchar_t> block = environmentBlock(env);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Naming the program separately means its path is not guessed from the command line. The
    // Unicode flag is required because the block holds wide characters; without it, the block
    // would be read as ANSI text.
    return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, flags | CREATE_UNICODE_ENVIRONMENT,
                          block.data(), nullptr, &startup, process) != 0;
}

// Common body of runProgram and runProgramPolling. A failed start returns at once with `started`
// false and the other fields at their defaults.
static RunResult runChild(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env,
                          DWORD timeoutMs, void (*beforeStart)(void* context), void* context,
                          const std::function<void(DWORD processId)>& poll) {
    // The hook has to be in place before the child starts, or its first box could appear without a
    // reported icon.
    installMessageBoxProbe();
    RunResult result;
    PROCESS_INFORMATION process = {};
    if (!startChild(exe, argumentText, env, beforeStart != nullptr ? CREATE_SUSPENDED : 0, &process)) return result;
    result.started = true;
    if (beforeStart != nullptr) {
        // The child's main thread is suspended here, so whatever the callback prepares is in place
        // before the program's code runs.
        beforeStart(context);
        ResumeThread(process.hThread);
    }
    CloseHandle(process.hThread);

    MessageBoxWatcher watcher;
    // The 64-bit tick count does not wrap after about 49 days as the 32-bit one does, so the
    // comparison with the deadline holds.
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The wait is also the pause between polls: an exit ends it early, and otherwise the boxes
        // are checked about every 20 ms.
        DWORD wait = WaitForSingleObject(process.hProcess, 20);
        if (wait == WAIT_OBJECT_0) break;
        // Without an answer a modal box would block the child until the timeout. Only boxes of
        // this process id are handled, not those of processes it starts.
        watcher.poll(process.dwProcessId, &result.boxes);
        // runProgram passes an empty function, which tests as false here.
        if (poll) poll(process.dwProcessId);
        if (GetTickCount64() > deadline) {
            result.timedOut = true;
            TerminateProcess(process.hProcess, 0xDEAD);
            // TerminateProcess only starts the ending; without this wait, GetExitCodeProcess could
            // report the process as still active instead of 0xDEAD.
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    return result;
}

RunResult runProgram(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env,
                     DWORD timeoutMs, void (*beforeStart)(void* context), void* context) {
    return runChild(exe, argumentText, env, timeoutMs, beforeStart, context, nullptr);
}

// Passes no beforeStart callback, so the child runs at once and may get some way before the first
// poll.
RunResult runProgramPolling(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env,
                            DWORD timeoutMs, const std::function<void(DWORD processId)>& poll) {
    return runChild(exe, argumentText, env, timeoutMs, nullptr, nullptr, poll);
}

// TMP and TEMP are both set because GetTempPathW looks at TMP first and other code may read TEMP.
// The three program-files names share one folder; a caller that needs them apart can override one
// with a later with(), as the last value set for a name wins.
ChildEnv isolatedEnv(const std::wstring& localAppData, const std::wstring& temp, const std::wstring& programFiles) {
    ChildEnv env;
    env.with(L"LOCALAPPDATA", localAppData)
        .with(L"TMP", temp)
        .with(L"TEMP", temp)
        .with(L"ProgramFiles", programFiles)
        .with(L"ProgramFiles(x86)", programFiles)
        .with(L"ProgramW6432", programFiles);
    return env;
}

// Derives the folder name from the bytes of the loader resource in `exe`, so a copy made with a
// different loader is looked up under its own name. The result starts with a backslash and can be
// appended directly to the data folder's path.
std::wstring loaderRelativePath(const std::wstring& exe) {
    std::string bytes = readRcDataOf(exe, LOADER_RESOURCE_ID);
    wchar_t name[LOADER_FOLDER_NAME_CAPACITY] = {};
    loaderFolderName((const unsigned char*)bytes.data(), (uint32_t)bytes.size(), name);
    return L"\\" + std::wstring(name) + L"\\WebView2Loader.dll";
}
