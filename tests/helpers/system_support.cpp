#include "system_support.h"

#include "harness.h"

#include <algorithm>

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool readOnlyIgnoredByWineAsRoot() {
    if (!runningUnderWine()) return false;
    wchar_t user[64] = {};
    DWORD length = GetEnvironmentVariableW(L"USERNAME", user, 64);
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
            DWORD length = GetEnvironmentVariableW(name, value.data(), size);
            item.present = true;
            item.value.assign(value.data(), length);
        }
        saved_.push_back(item);
    }
}

SavedEnvironment::~SavedEnvironment() {
    for (const Saved& item : saved_) {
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

//--- long paths

std::wstring pathOfLength(const std::wstring& base, size_t length) {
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
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    return !value.empty() && pathExists(value) && !isDirectoryPath(value);
}
