#include "fallback_support.h"

#include "page/container.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>

const wchar_t* const EDGE_UNDER_FOLDER = L"\\Microsoft\\Edge\\Application\\msedge.exe";
const wchar_t* const CHROME_UNDER_FOLDER = L"\\Google\\Chrome\\Application\\chrome.exe";

// The four folders are built from dir, so dir has to be initialised before them.
FallbackLayout::FallbackLayout()
    : dir(L"fb"),
      localAppData(dir / L"local"),
      temp(dir / L"temp"),
      programFiles(dir / L"Program Files"),
      programFilesX86(dir / L"Program Files (x86)") {
    // A failure here is recorded without stopping the test, and the && chain leaves the later
    // folders uncreated once one fails.
    EXPECT_TRUE(makeDirs(localAppData) && makeDirs(temp) && makeDirs(programFiles) && makeDirs(programFilesX86));
}

std::wstring FallbackLayout::dataFolder() const {
    return dataFolderOf(localAppData);
}

std::wstring FallbackLayout::pageFile() const {
    return pageFileOf(localAppData);
}

RunResult runSchemora(const std::wstring& argumentText, const ChildEnv& env) {
    RunResult run = runProgram(binPath(L"Schemora.exe"), argumentText, env);
    // The error code is read before the failure message is built, because any call in between
    // could replace it.
    DWORD error = GetLastError();
    if (!run.started) ADD_FAILURE() << "Schemora.exe did not start: error " << error;
    return run;
}

//--- browser doubles

static std::wstring parentOf(const std::wstring& path) {
    // "C:\a\b.exe" gives "C:\a"; a bare file name gives an empty string, which placeBrowserDouble
    // takes as no folder to create.
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool placeBrowserDouble(const std::wstring& path) {
    std::wstring folder = parentOf(path);
    if (!folder.empty() && !makeDirs(folder)) return false;
    // FALSE lets the copy replace an existing file. Windows refuses to overwrite an image that is
    // still running, so an earlier double at this path has to have ended first.
    return CopyFileW(binPath(L"browser-double.exe").c_str(), path.c_str(), FALSE) != 0;
}

static bool samePath(const std::wstring& left, const std::wstring& right) {
    // The comparison ignores case without using a locale, since the system may report an image
    // path in another letter case than the test used.
    return CompareStringOrdinal(left.c_str(), (int)left.size(), right.c_str(), (int)right.size(), TRUE) == CSTR_EQUAL;
}

// One process started from one of the images, or null.
static HANDLE findRunning(const std::vector<std::wstring>& images) {
    // The handle returned is open and belongs to the caller, who can wait on it and must close it.
    // Handles of processes that do not match are closed inside the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE found = nullptr;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == nullptr;
         more = Process32NextW(snapshot, &entry)) {
        // The query right is for reading the image path and SYNCHRONIZE is for the waits here and
        // in settleBrowserDoubles. Processes that refuse these rights are skipped.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t image[4096];
        // The size goes in as the buffer's capacity and comes back as the path's length without
        // the NUL, which is why the string below is built from image and size.
        DWORD size = 4096;
        bool match = false;
        if (QueryFullProcessImageNameW(process, 0, image, &size)) {
            for (const std::wstring& wanted : images)
                match = match || samePath(std::wstring(image, size), wanted);
        }
        // A process that has ended can still be listed while someone holds a handle to it. A zero
        // wait that times out shows that this one is still running.
        if (match && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            found = process;
        } else {
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
    return found;
}

// Waits for one double at a time and then scans again, because several may run from the same
// images. All the waits share one deadline, so the total stays near timeoutMs however many there
// are.
void settleBrowserDoubles(const std::vector<std::wstring>& images, DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HANDLE running = findRunning(images);
        if (running == nullptr) return;
        ULONGLONG now = GetTickCount64();
        // The comparison keeps the unsigned subtraction from wrapping once the deadline has
        // passed. The wait is then zero, which still tells an ended process from a running one.
        DWORD wait = now < deadline ? (DWORD)(deadline - now) : 0;
        DWORD outcome = WaitForSingleObject(running, wait);
        CloseHandle(running);
        if (outcome != WAIT_OBJECT_0) {
            ADD_FAILURE() << "a browser double is still running after " << timeoutMs << " ms";
            return;
        }
    }
}

std::string browserLog(const std::wstring& image) {
    // The log is read only after the double has ended, so that a half-written one is not compared.
    settleBrowserDoubles({image});
    return readFileOr(image + L".log");
}

std::string awaitBrowserLog(const std::wstring& image, DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // Before the double has started, settleBrowserDoubles would find no process and return at
    // once, so the log's appearance is awaited first. The file may still be growing at that point,
    // and browserLog then waits for the process to end. When the time runs out the log is read all
    // the same.
    while (!pathExists(image + L".log") && GetTickCount64() < deadline)
        Sleep(20);
    return browserLog(image);
}

std::string appCommandLine(const std::wstring& browser, const std::string& url) {
    return "\"" + utf8(browser) + "\" --app=\"" + url + "\"\n";
}

//--- the page file, its URL and the hand-off script

std::wstring dataFolderOf(const std::wstring& localAppData) {
    return localAppData + L"\\Schemora";
}

std::wstring pageFileOf(const std::wstring& localAppData) {
    return dataFolderOf(localAppData) + L"\\Schemora.html";
}

std::string embeddedPageOf(const std::wstring& exe) {
    std::string container = readRcDataOf(exe, 101);
    unsigned char* page = nullptr;
    uint32_t length = 0;
    // On failure the test is marked as failed and gets an empty page, so the caller keeps running.
    if (container.empty() || !openContainer((const unsigned char*)container.data(), container.size(), &page, &length)) {
        ADD_FAILURE() << "the page container of " << utf8(exe) << " cannot be opened";
        return std::string();
    }
    // The page is copied into the string first, because the buffer from openContainer is released
    // with free on the next line.
    std::string bytes((const char*)page, length);
    free(page);
    return bytes;
}

std::string fileUrlOf(const std::wstring& path) {
    static const char KEPT[] = "-./:_~";
    static const char HEX[] = "0123456789ABCDEF";
    std::string bytes = utf8(path);
    std::string url = "file:///";
    size_t start = 0;
    if (bytes.compare(0, 2, "\\\\") == 0) {
        url = "file://";
        start = 2;
    }
    for (size_t i = start; i < bytes.size(); i++) {
        // Without the unsigned type, bytes from 0x80 up could be negative and c >> 4 would index
        // outside HEX.
        unsigned char c = (unsigned char)bytes[i];
        bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (c == '\\') {
            // The test for zero is needed because strchr also finds the string's own terminator,
            // so a NUL byte would count as a kept character.
            url += '/';
        } else if (alphanumeric || (c != 0 && strchr(KEPT, c) != nullptr)) {
            url += (char)c;
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 15];
        }
    }
    return url;
}

std::string base64Of(const std::string& bytes) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit indexes. "Man" is 0x4D616E,
        // which gives 19, 22, 5 and 46, or "TWFu".
        unsigned value =
            ((unsigned char)bytes[i] << 16) | ((unsigned char)bytes[i + 1] << 8) | (unsigned char)bytes[i + 2];
        out += ALPHABET[value >> 18];
        out += ALPHABET[(value >> 12) & 63];
        out += ALPHABET[(value >> 6) & 63];
        out += ALPHABET[value & 63];
    }
    // One or two bytes may be left over. They are shifted to the top of the 24 bits, the missing
    // bits count as zero and '=' fills the group to four characters: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (bytes.size() - i == 1) {
        unsigned value = (unsigned char)bytes[i] << 16;
        out += ALPHABET[value >> 18];
        out += ALPHABET[(value >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        unsigned value = ((unsigned char)bytes[i] << 16) | ((unsigned char)bytes[i + 1] << 8);
        out += ALPHABET[value >> 18];
        out += ALPHABET[(value >> 12) & 63];
        out += ALPHABET[(value >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string handoffScriptFor(const std::wstring& baseName, const std::string& content) {
    // The base64 alphabet has no quotation mark or backslash, so both fields fit between quotes
    // without escaping, whatever the name or the content holds.
    return "erFileEsterno({\"nome64\":\"" + base64Of(utf8(baseName)) + "\",\"dati\":\"" + base64Of(content) +
           "\"});\r\n";
}

std::vector<std::wstring> scriptEntriesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\apri-*.js").c_str(), &entry);
    // A missing folder and a folder without a match both end here with an empty list.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // The pattern accepts any text between "apri-" and ".js"; isHandoffScriptName is the
        // strict check of the form.
        names.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

bool isHandoffScriptName(const std::wstring& name) {
    // The length is tested first, so the later positions all exist: 5 characters of prefix, 12
    // digits at 5 to 16 and 3 of extension make 20. Only lower-case hexadecimal digits pass, as in
    // "apri-0123456789ab.js".
    if (name.size() != 20 || name.compare(0, 5, L"apri-") != 0 || name.compare(17, 3, L".js") != 0) return false;
    for (size_t i = 5; i < 17; i++) {
        wchar_t c = name[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    }
    return true;
}

//--- a folder reached through a path that begins with two backslashes

NetworkFolder::NetworkFolder() {
    // The process id separates test processes running at once, and the interlocked counter
    // separates folders made within the same tick by one process.
    static volatile LONG counter = 0;
    std::wstring unique = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                          std::to_wstring(InterlockedIncrement(&counter));
    if (runningUnderWine()) {
        // Wine maps \\server\share\rest to $WINEPREFIX/dosdevices/unc/server/share/rest.
        wchar_t prefix[1024];
        DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
        // The call returns 0 when the variable is missing and the size needed when the buffer is
        // too small, so 1024 or more means that prefix was not filled. The leading slash shows a
        // Unix path, which the Z: drive can reach.
        if (length == 0 || length >= 1024 || prefix[0] != L'/') {
            whyNot_ = L"WINEPREFIX does not name the prefix, so its UNC mapping cannot be made";
            return;
        }
        std::wstring unc = L"Z:";
        for (DWORD i = 0; i < length; i++)
            unc += prefix[i] == L'/' ? L'\\' : prefix[i];
        unc += L"\\dosdevices\\unc";
        std::wstring server = L"schemora-" + unique;
        // Set before the folders are created, so the destructor also removes a tree that was only
        // partly made. path_ is set last, once the folder is there.
        cleanup_ = unc + L"\\" + server;
        if (!makeDirs(cleanup_ + L"\\share\\dati")) {
            whyNot_ = L"cannot create the UNC mapping under " + unc;
            return;
        }
        path_ = L"\\\\" + server + L"\\share\\dati";
    } else {
        // On Windows the administrative share of the system drive reaches a local folder.
        ScratchDir probe(L"unc");
        // Only the probe's location is used. The shared folder is created beside it, not in it, so
        // it does not depend on the probe, which goes out of scope at the end of this block.
        std::wstring local = probe.path();
        if (local.size() < 3 || local[1] != L':') {
            whyNot_ = L"the scratch folder is not on a drive letter";
            return;
        }
        cleanup_ = local.substr(0, local.find_last_of(L'\\')) + L"\\unc-" + unique;
        if (!makeDirs(cleanup_)) {
            whyNot_ = L"cannot create a folder for the share";
            return;
        }
        std::wstring shared = L"\\\\localhost\\" + std::wstring(1, local[0]) + L"$" + cleanup_.substr(2);
        if (!isDirectoryPath(shared)) {
            whyNot_ = L"the administrative share \\\\localhost\\" + std::wstring(1, local[0]) +
                      L"$ is not reachable (it needs administrator rights)";
            return;
        }
        path_ = shared;
    }
}

NetworkFolder::~NetworkFolder() {
    // Empty when the constructor gave up before choosing a folder, so there is nothing to remove.
    if (cleanup_.empty()) return;
    removeTree(cleanup_);
    // Wine's "unc" folder goes too once no other test uses it (a folder in use is not empty).
    if (runningUnderWine()) RemoveDirectoryW(cleanup_.substr(0, cleanup_.find_last_of(L'\\')).c_str());
}

//--- registry sandboxes

static bool keyExists(HKEY root, const std::wstring& key) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

static bool readDefaultValue(HKEY root, const std::wstring& key, DWORD* type, std::vector<BYTE>* data) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // The null name means the key's default value. This first call gets only the type and size,
    // and the second fetches the bytes, after which the vector is cut to what was really
    // delivered.
    LSTATUS status = RegQueryValueExW(handle, nullptr, nullptr, type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        data->assign(size, 0);
        status = RegQueryValueExW(handle, nullptr, nullptr, type, size != 0 ? data->data() : nullptr, &size);
        data->resize(size);
    }
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

static bool deleteDefaultValue(HKEY root, const std::wstring& key) {
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return false;
    LSTATUS status = RegDeleteValueW(handle, nullptr);
    RegCloseKey(handle);
    // A value that is already absent counts as deleted. A key that cannot be opened, or does not
    // exist, gives false above.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

SavedDefaultValue::SavedDefaultValue(HKEY root, const std::wstring& key) : root_(root), key_(key) {
    // The state is read here, so the object has to be built before the test writes to the key.
    keyExisted_ = keyExists(root, key);
    if (keyExisted_) valueExisted_ = readDefaultValue(root, key, &type_, &data_);
    // The highest missing key on the way is the one to remove afterwards.
    createdTop_ = key;
    // Climbs until the parent exists or no backslash is left. If only "Software\Classes" exists,
    // "Software\Classes\A\shell\open" ends as "Software\Classes\A". When the key itself existed,
    // its parent does too and createdTop_ stays the key.
    for (;;) {
        size_t cut = createdTop_.find_last_of(L'\\');
        if (cut == std::wstring::npos || keyExists(root, createdTop_.substr(0, cut))) break;
        createdTop_ = createdTop_.substr(0, cut);
    }
}

void SavedDefaultValue::restore() const {
    // Undoes one of three starting states. If the key was missing, the whole tree from createdTop_
    // goes, with everything written under it since. If only the value was missing, just the value
    // is deleted and the key stays. Otherwise the old value is written back.
    if (!keyExisted_) {
        deleteRegTree(root_, createdTop_);
        return;
    }
    if (!valueExisted_) {
        deleteDefaultValue(root_, key_);
        return;
    }
    HKEY handle;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    // The raw bytes go back with their saved type, so an expandable string stays one and its
    // variables are not expanded.
    RegSetValueExW(handle, nullptr, 0, type_, data_.empty() ? nullptr : data_.data(), (DWORD)data_.size());
    RegCloseKey(handle);
}

bool SavedDefaultValue::matchesNow() const {
    // Checks the highest key that was missing, not only the saved key, so an empty parent left
    // behind is noticed too.
    if (!keyExisted_) return !keyExists(root_, createdTop_);
    if (!keyExists(root_, key_)) return false;
    DWORD type = 0;
    std::vector<BYTE> data;
    bool valueExists = readDefaultValue(root_, key_, &type, &data);
    if (valueExists != valueExisted_) return false;
    return !valueExists || (type == type_ && data == data_);
}

void RegistrySandbox::restore() {
    // Makes a second call do nothing, so values set after the first restore are not overwritten.
    if (restored_) return;
    restored_ = true;
    // The last state saved is undone first, so if two entries cover the same key or one key lies
    // under another, the earliest saved state has the final word.
    for (auto at = saved_.rbegin(); at != saved_.rend(); ++at)
        at->restore();
}

bool RegistrySandbox::restoredAsBefore() const {
    for (const SavedDefaultValue& value : saved_) {
        if (!value.matchesNow()) return false;
    }
    return true;
}

std::wstring AppPathsSandbox::keyOf(const std::wstring& exeName) {
    return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exeName;
}

static std::wstring rootName(HKEY root) {
    return root == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\";
}

std::wstring appPathsRegistrationInTheWay() {
    // Returns the first registration found that names an existing file, looking at the user's hive
    // before the machine's. An empty string means that none is in the way.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* exe : {L"msedge.exe", L"chrome.exe"}) {
            if (appPathsNamesExistingFile(root, exe)) {
                return rootName(root) + AppPathsSandbox::keyOf(exe) + L" names an installed browser";
            }
        }
    }
    return std::wstring();
}

AppPathsSandbox::AppPathsSandbox() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* exe : {L"msedge.exe", L"chrome.exe"}) {
            // Saved before the deletion that follows, otherwise the real registration would be
            // lost.
            saved_.emplace_back(root, keyOf(exe));
            // A real registration is set aside for the test's time.
            if (!deleteDefaultValue(root, keyOf(exe)) && appPathsNamesExistingFile(root, exe)) {
                // A failed deletion alone is no obstacle, since it also fails when the key does
                // not exist. The sandbox is unusable only if a registration naming an existing
                // file is still there.
                whyNot_ = rootName(root) + keyOf(exe) + L" names an installed browser and cannot be set aside here";
            }
        }
    }
}

bool AppPathsSandbox::set(HKEY root, const std::wstring& exeName, const std::wstring& value) {
    // Writes the default value, the one the constructor saved. The saved entries cover only
    // msedge.exe and chrome.exe under the two roots, so a value set for another name would not be
    // put back.
    return writeRegString(root, keyOf(exeName), nullptr, value);
}

static const wchar_t* const HTML_KEY = L"Software\\Classes\\.html";
static const wchar_t* const TEST_PROG_ID = L"SchemoraTest.PaginaFallback";

static std::wstring testOpenCommandKey() {
    return std::wstring(L"Software\\Classes\\") + TEST_PROG_ID + L"\\shell\\open\\command";
}

HtmlHandlerSandbox::HtmlHandlerSandbox() {
    if (keyExists(HKEY_CURRENT_USER,
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html\\UserChoice")) {
        // The choice is only reported, not changed. The class keys are still saved below, so
        // restoring works the same in either case.
        whyNot_ = L"the user's own choice of a handler for .html files (UserChoice) overrides any class registration";
    }
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        saved_.emplace_back(root, HTML_KEY);
        // When the test's ProgID is new, createdTop_ for this deep key is the ProgID's own key, so
        // restoring removes the shell, open and command levels with it.
        saved_.emplace_back(root, testOpenCommandKey());
    }
}

bool HtmlHandlerSandbox::registerHandler(const std::wstring& handler) {
    // The shell puts the file's path in place of %1. Both parts are quoted because either may hold
    // spaces: "C:\my d\b.exe" "%1".
    std::wstring line = L"\"" + handler + L"\" \"%1\"";
    // Both hives are written, but the result counts only for the one the platform reads. A refused
    // write to HKLM therefore does not fail a test on Windows without administrator rights.
    bool user = writeRegString(HKEY_CURRENT_USER, HTML_KEY, nullptr, TEST_PROG_ID) &&
                writeRegString(HKEY_CURRENT_USER, testOpenCommandKey(), nullptr, line);
    bool machine = writeRegString(HKEY_LOCAL_MACHINE, HTML_KEY, nullptr, TEST_PROG_ID) &&
                   writeRegString(HKEY_LOCAL_MACHINE, testOpenCommandKey(), nullptr, line);
    // Wine reads classes from HKLM only; Windows merges HKCU over HKLM.
    return runningUnderWine() ? machine : user;
}

bool htmlHandlerMayExist() {
    // The answer is cautious: any non-empty ProgID counts, without checking that it has an open
    // command or that its program exists.
    std::wstring progId;
    return keyExists(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html\\UserChoice") ||
           (readRegString(HKEY_CLASSES_ROOT, L".html", nullptr, &progId) && !progId.empty());
}

//--- a run whose tick count is fixed

std::wstring handoffScriptName(DWORD tick, DWORD processId) {
    wchar_t name[32];
    // Eight digits of tick and the low 16 bits of the process id give the 12 digits
    // isHandoffScriptName expects. Tick 0x1234 and process id 0x1ABCD give "apri-00001234abcd.js".
    swprintf(name, 32, L"apri-%08lx%04lx.js", (unsigned long)tick, (unsigned long)(processId & 0xFFFF));
    return name;
}

FixedTickRun runWithFixedTickCount(const std::wstring& exe,
                                   const std::wstring& argumentText,
                                   const ChildEnv& env,
                                   DWORD tick,
                                   void (*beforeStart)(DWORD processId, void* context),
                                   void* context,
                                   DWORD timeoutMs) {
    FixedTickRun result;
    // System libraries sit at the same address in every process of a session; the breakpoint
    // goes on the function's first byte once the child's copy is seen to match ours.
    BYTE* target = (BYTE*)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount");
    if (target == nullptr) return result;
    // Our own copy of the function's first bytes is the pattern that the child's memory must match
    // before it is changed.
    BYTE expected[16];
    memcpy(expected, target, sizeof expected);

    PROCESS_INFORMATION process = {};
    // Starting the child as its debugger ties the work to this thread: Windows delivers the debug
    // events only to the thread that created the process, so the loop below cannot move to another
    // one.
    if (!startChild(exe, argumentText, env, DEBUG_ONLY_THIS_PROCESS, &process)) {
        ADD_FAILURE() << utf8(exe) << " did not start: error " << GetLastError();
        return result;
    }
    result.started = true;
    result.processId = process.dwProcessId;
    // The child is still held, since none of its debug events has been continued. The callback can
    // therefore prepare files whose names depend on the process id before any of the child's code
    // runs.
    if (beforeStart != nullptr) beforeStart(process.dwProcessId, context);

    // Holds the thread handles that arrive with the debug events. The system closes them itself,
    // so an ended thread is only erased from the map.
    std::map<DWORD, HANDLE> threads;
    ULONG_PTR imageStart = 0;
    ULONG_PTR imageEnd = 0;
    bool breakpointSet = false;
    bool loaderBreakpointSeen = false;
    // Tried at each library load and at the loader's breakpoint, because kernel32 may not be
    // mapped yet when the first events arrive. Until the bytes can be read and match, it returns
    // and waits for the next try. Once set, it does nothing more.
    auto setBreakpoint = [&]() {
        BYTE seen[sizeof expected];
        SIZE_T count = 0;
        if (breakpointSet || !ReadProcessMemory(process.hProcess, target, seen, sizeof seen, &count) ||
            count != sizeof seen || memcmp(seen, expected, sizeof seen) != 0) {
            return;
        }
        // 0xCC is the one-byte x86 breakpoint instruction, so a single byte is enough. The page is
        // made writable only for the write, then gets its old protection back, and the flush keeps
        // the processor from running a stale copy.
        BYTE breakpoint = 0xCC;
        DWORD oldProtection = 0;
        VirtualProtectEx(process.hProcess, target, 1, PAGE_EXECUTE_READWRITE, &oldProtection);
        breakpointSet = WriteProcessMemory(process.hProcess, target, &breakpoint, 1, &count) && count == 1;
        VirtualProtectEx(process.hProcess, target, 1, oldProtection, &oldProtection);
        FlushInstructionCache(process.hProcess, target, 1);
    };

    MessageBoxWatcher watcher;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool ended = false;
    while (!ended) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 20)) {
            // The child runs: answer its message boxes, if any.
            std::vector<MessageBoxSeen> seen;
            // An open message box would keep the child waiting, so boxes are handled whenever 20
            // ms pass without an event, and their texts are kept for the test.
            watcher.poll(process.dwProcessId, &seen);
            for (const MessageBoxSeen& box : seen) result.boxTexts.push_back(box.text);
            if (!result.timedOut && GetTickCount64() > deadline) {
                // The flag keeps the child from being terminated twice. The loop then goes on
                // until the exit event arrives, because the child's end is also reported through
                // it.
                result.timedOut = true;
                TerminateProcess(process.hProcess, 0xDEAD);
            }
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT: {
                // The file handle in this event belongs to the debugger and has to be closed here,
                // unlike the process and thread handles that come with it.
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                threads[event.dwThreadId] = event.u.CreateProcessInfo.hThread;
                imageStart = (ULONG_PTR)event.u.CreateProcessInfo.lpBaseOfImage;
                IMAGE_DOS_HEADER dos = {};
                IMAGE_NT_HEADERS64 nt = {};
                SIZE_T count = 0;
                // The DOS header's e_lfanew leads to the PE headers, whose SizeOfImage gives the
                // end of the program's range. If a read fails, imageEnd stays 0, no caller counts
                // as the program's own and the tick is not replaced.
                if (ReadProcessMemory(process.hProcess, (void*)imageStart, &dos, sizeof dos, &count) &&
                    ReadProcessMemory(process.hProcess, (void*)(imageStart + dos.e_lfanew), &nt, sizeof nt, &count)) {
                    imageEnd = imageStart + nt.OptionalHeader.SizeOfImage;
                }
                break;
            }
            case CREATE_THREAD_DEBUG_EVENT:
                threads[event.dwThreadId] = event.u.CreateThread.hThread;
                break;
            case EXIT_THREAD_DEBUG_EVENT:
                threads.erase(event.dwThreadId);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                setBreakpoint();
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
                // Only a breakpoint at GetTickCount's own address, hit by a known thread, is
                // answered here.
                if (record.ExceptionCode == EXCEPTION_BREAKPOINT && breakpointSet &&
                    record.ExceptionAddress == target && threads.count(event.dwThreadId) != 0) {
                    // Return from GetTickCount at once with the chosen or the real count.
                    HANDLE thread = threads[event.dwThreadId];
                    CONTEXT state = {};
                    // The control group holds Rip and Rsp and the integer group holds Rax; all
                    // three are changed below.
                    state.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
                    DWORD64 returnAddress = 0;
                    SIZE_T count = 0;
                    // At a function's first instruction on x64 nothing has been pushed yet, so Rsp
                    // points at the return address.
                    if (GetThreadContext(thread, &state) &&
                        ReadProcessMemory(process.hProcess, (void*)state.Rsp, &returnAddress, 8, &count)) {
                        // The return address tells who called. Only code inside the program's
                        // image gets the fixed tick; libraries get the real count, so their own
                        // timing goes on working.
                        bool ownCode = returnAddress >= imageStart && returnAddress < imageEnd;
                        if (ownCode) result.tickReplaced = true;
                        state.Rax = ownCode ? tick : GetTickCount();
                        // Together with Rax this acts out the function's return: go on at the
                        // caller and drop the 8-byte return address. The overwritten instruction
                        // is never run, so the breakpoint can stay in place for later calls and
                        // other threads.
                        state.Rip = returnAddress;
                        state.Rsp += 8;
                        SetThreadContext(thread, &state);
                    }
                } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT && !loaderBreakpointSeen) {
                    // The system raises one breakpoint of its own when a debugged process has
                    // finished loading. It is swallowed once, and by then kernel32 is mapped,
                    // which makes it the last chance to set ours.
                    loaderBreakpointSeen = true;
                    setBreakpoint();
                } else {
                    // Other exceptions go back to the child, so its own handlers run as they would
                    // without a debugger.
                    status = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                result.exitCode = event.u.ExitProcess.dwExitCode;
                ended = true;
                break;
            default:
                break;
        }
        // The child stays frozen after each event until this call, so every case has to reach it,
        // the exit event included.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    // These two handles came from startChild and are ours to close, apart from those delivered
    // with the debug events.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}
