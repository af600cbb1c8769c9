/*
 * Supplies the process-level conditions that tests need: known environment variables, files held
 * open, a file-size limit under Wine and paths beyond MAX_PATH. The classes take hold of a state
 * in their constructors and give it back in their destructors, so a test's changes end with the
 * object's scope. The free functions restore nothing themselves: a test pairs setEnv and unsetEnv
 * with a SavedEnvironment made beforehand, and makeLongDirs with removeLongTree. Failures are
 * reported through held(), a bool or a reason string, leaving the test to decide whether to fail
 * or skip.
 */
#include "system_support.h"

#include "harness.h"

#include <algorithm>

bool runningUnderWine() {
    // Wine's ntdll exports this extra function and the one in Windows does not, so its presence
    // tells the two apart.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool readOnlyIgnoredByWineAsRoot() {
    if (!runningUnderWine()) return false;
    wchar_t user[64] = {};
    DWORD length = GetEnvironmentVariableW(L"USERNAME", user, 64);
    // A length of 0 means the variable is missing or empty, and 64 or more means it did not fit
    // and the buffer cannot be used; neither counts as root.
    return length > 0 && length < 64 && lstrcmpW(user, L"root") == 0;
}

std::wstring ownExePath() {
    wchar_t path[4096];
    DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    return std::wstring(path, length);
}

//--- environment

SavedEnvironment::SavedEnvironment(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        Saved item = {name, false, std::wstring()};
        DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
        // The size asked for counts the terminator, so an empty variable gives 1, a missing one 0.
        if (size > 0) {
            std::vector<wchar_t> value(size);
            // This second call returns the length without the terminator: for "abc", size is 4 and
            // length is 3.
            DWORD length = GetEnvironmentVariableW(name, value.data(), size);
            item.present = true;
            item.value.assign(value.data(), length);
        }
        // Absent variables are recorded too, so that one a test creates is removed again at the
        // end.
        saved_.push_back(item);
    }
}

SavedEnvironment::~SavedEnvironment() {
    for (const Saved& item : saved_) {
        // A null value deletes the variable, whereas an empty string would not restore its
        // absence.
        SetEnvironmentVariableW(item.name.c_str(), item.present ? item.value.c_str() : nullptr);
    }
}

void setEnv(const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
}

void unsetEnv(const wchar_t* name) {
    SetEnvironmentVariableW(name, nullptr);
}

//--- held files

HeldFile::HeldFile(const std::wstring& path, DWORD access, DWORD share)
    : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldFile::~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

FileHeldByAnotherProcess::FileHeldByAnotherProcess(const std::wstring& path, DWORD access, DWORD share) {
    if (!startChild(binPath(L"browser-double.exe"), L"", ChildEnv(), CREATE_SUSPENDED, &holder_)) return;
    HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE inHolder = nullptr;
    // The handle is moved, not shared: DUPLICATE_CLOSE_SOURCE closes this process's copy, so the
    // child alone keeps the file open. Its value in the child is not needed, since ending the
    // child closes it.
    held_ = file != INVALID_HANDLE_VALUE &&
            DuplicateHandle(GetCurrentProcess(), file, holder_.hProcess, &inHolder, 0, FALSE,
                            DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
    if (!held_ && file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

FileHeldByAnotherProcess::~FileHeldByAnotherProcess() {
    if (holder_.hProcess == nullptr) return;
    TerminateProcess(holder_.hProcess, 0);
    // TerminateProcess returns before the process is gone; the wait lets its file handle close
    // before the test touches the file again.
    WaitForSingleObject(holder_.hProcess, 10000);
    CloseHandle(holder_.hThread);
    CloseHandle(holder_.hProcess);
}

std::string limitFileSize(const std::wstring& marker, uint64_t bytes) {
    typedef char*(CDECL * UnixFileName)(const wchar_t*);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    UnixFileName unixFileName = kernel32 != nullptr ? (UnixFileName)(void*)GetProcAddress(kernel32, "wine_get_unix_file_name")
                                                    : nullptr;
    if (!runningUnderWine() || unixFileName == nullptr) return "a file-size limit is set on Wine's Unix processes";
    ScratchDir dir(L"limit");
    char* resultPath = unixFileName((dir / L"result").c_str());
    if (resultPath == nullptr) return "no Unix path for " + utf8(dir.path());
    std::wstring result = wide(resultPath);
    // Wine allocates the returned name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, resultPath);
    // The compiler was given the Unix path of this file; the script sits beside it.
    std::string script = __FILE__;
    // With "/src/helpers/a.cpp" this gives "/src/helpers/limit-file-size.sh".
    script = script.substr(0, script.find_last_of('/') + 1) + "limit-file-size.sh";

    std::wstring command = L"sh \"" + wide(script) + L"\" \"" + marker + L"\" " + std::to_wstring(bytes) + L" \"" + result + L"\"";
    // CreateProcessW may write into its command line, so it gets a mutable, terminated copy.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return "cannot start /bin/sh";
    }
    // Wine gives no handle to wait on for a Unix process: the script's result file tells the end.
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    std::string answer;
    // Polls up to 1000 times, 10 ms apart, so a script that never answers costs about ten seconds.
    for (int waited = 0; waited < 1000 && !readFile(dir / L"result", &answer); waited++) Sleep(10);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    if (answer == "ok") return std::string();
    return answer.empty() ? "limit-file-size.sh gave no answer" : answer;
}

//--- long paths

std::wstring pathOfLength(const std::wstring& base, size_t length) {
    // A chunk counts its separator, so 101 means a backslash and 100 letters. With 102 characters
    // to go, taking 101 would leave just one, so the chunk shrinks to 100 and the last component
    // becomes "\d".
    std::wstring path = base;
    while (path.size() < length) {
        size_t remaining = length - path.size();
        size_t chunk = std::min<size_t>(remaining, 101);
        if (remaining - chunk == 1) chunk--;  // never leave a lone separator for the end
        path += L"\\" + std::wstring(chunk - 1, L'd');
    }
    return path;
}

static std::wstring extended(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

bool makeLongDirs(const std::wstring& path) {
    // Skip the drive ("C:\") and create each level in turn.
    for (size_t at = path.find(L'\\', 3); ; at = path.find(L'\\', at + 1)) {
        // For "C:\a\b" the levels are "C:\a" and then, once no separator is left and at is npos,
        // the whole path.
        std::wstring level = extended(path.substr(0, at));
        if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        if (at == std::wstring::npos) return true;
    }
}

void removeLongTree(const std::wstring& path) {
    removeTree(extended(path));
}

bool plainLongPathWorks(const std::wstring& existingLongFolder) {
    DWORD attributes = GetFileAttributesW(existingLongFolder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool appPathsNamesExistingFile(HKEY root, const std::wstring& exeName) {
    std::wstring value;
    if (!readRegString(root, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exeName, nullptr, &value)) {
        return false;
    }
    // The size check keeps a single quote character from being taken for both ends of a pair.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    return !value.empty() && pathExists(value) && !isDirectoryPath(value);
}
