// The data folder's layout, relative to DataFolder::path:
//
//   caricatore-<crc>\WebView2Loader.dll         RCDATA 102, rewritten only when it differs; <crc>
//                                               is eight hex digits of its CRC-32 (Microsoft's
//                                               loader build: caricatore-1.0.3856.49)
//   WebView2\                                   the engine's user-data folder
//   Schemora.html                               page exported by the browser fallback
//   apri-<12 hex digits>.js                     hand-off scripts written by the fallback
#include "workspace/datafolder.h"

#include "launcher/primitives.h"
#include "page/crc32.h"

#include <windows.h>

const DWORD BASE_CANDIDATE_CAPACITY = 260;

// A base folder counts only with 1 to 259 characters.
static void readCandidate(wchar_t* candidate, DWORD length) {
    if (length == 0 || length >= BASE_CANDIDATE_CAPACITY) candidate[0] = 0;
}

static bool isDirectory(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool prepareDataFolder(DataFolder* folder) {
    wchar_t candidates[2][BASE_CANDIDATE_CAPACITY] = {};
    // Both candidates are read before either is tried.
    readCandidate(candidates[0], GetEnvironmentVariableW(L"LOCALAPPDATA", candidates[0], BASE_CANDIDATE_CAPACITY));
    readCandidate(candidates[1], GetTempPathW(BASE_CANDIDATE_CAPACITY, candidates[1]));
    for (wchar_t* candidate : candidates) {
        uint64_t length = wideLength(candidate);
        if (length == 0) continue;
        // Only one trailing separator goes: "C:\x\\" keeps one of its two.
        if (candidate[length - 1] == L'\\' || candidate[length - 1] == L'/') candidate[length - 1] = 0;
        if (!joinWide(folder->path, DATA_FOLDER_CAPACITY, candidate, L"\\Schemora")) continue;
        CreateDirectoryW(folder->path, nullptr);
        if (isDirectory(folder->path)) return true;
    }
    folder->path[0] = 0;
    return false;
}

bool isStaleScript(uint64_t now, uint64_t lastWrite) {
    return now > lastWrite && now - lastWrite > STALE_SCRIPT_AGE;
}

static uint64_t fileTimeValue(FILETIME time) {
    return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

void sweepStaleScripts(const DataFolder* folder) {
    wchar_t pattern[DATA_FOLDER_CAPACITY];
    if (!joinWide(pattern, DATA_FOLDER_CAPACITY, folder->path, L"\\apri-*.js")) return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    uint64_t now = fileTimeValue(nowTime);
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!isStaleScript(now, fileTimeValue(entry.ftLastWriteTime))) continue;
        wchar_t path[DATA_FOLDER_CAPACITY];
        if (!joinWide(path, DATA_FOLDER_CAPACITY, folder->path, L"\\")) continue;
        if (!joinWide(path, DATA_FOLDER_CAPACITY, path, entry.cFileName)) continue;
        DeleteFileW(path);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

void loaderFolderName(const unsigned char* bytes, uint32_t size, wchar_t* name) {
#ifdef SCHEMORA_MICROSOFT_LOADER
    (void)bytes;
    (void)size;
    static const wchar_t FIXED[] = L"caricatore-1.0.3856.49";
    for (uint32_t i = 0; i < sizeof FIXED / sizeof FIXED[0]; i++) name[i] = FIXED[i];
#else
    static const wchar_t PREFIX[] = L"caricatore-";
    static const wchar_t HEX[] = L"0123456789abcdef";
    const uint32_t prefixLength = sizeof PREFIX / sizeof PREFIX[0] - 1;
    for (uint32_t i = 0; i < prefixLength; i++) name[i] = PREFIX[i];
    uint32_t crc = computeCrc32(bytes, size);
    for (int digit = 0; digit < 8; digit++) name[prefixLength + digit] = HEX[(crc >> (28 - 4 * digit)) & 0xF];
    name[prefixLength + 8] = 0;
#endif
}

bool extractLoader(const DataFolder* folder, wchar_t* loaderPath) {
    uint32_t size = 0;
    const unsigned char* loader = loadRcData(LOADER_RESOURCE_ID, &size);
    if (loader == nullptr) return false;
    wchar_t name[LOADER_FOLDER_NAME_CAPACITY];
    loaderFolderName(loader, size, name);
    if (!joinWide(loaderPath, LOADER_PATH_CAPACITY, folder->path, L"\\")) return false;
    if (!joinWide(loaderPath, LOADER_PATH_CAPACITY, loaderPath, name)) return false;
    CreateDirectoryW(loaderPath, nullptr);
    if (!joinWide(loaderPath, LOADER_PATH_CAPACITY, loaderPath, L"\\WebView2Loader.dll")) return false;
    // An identical file is left alone, so instances running side by side never rewrite it.
    if (fileHasContent(loaderPath, loader, size)) return true;
    return writeWholeFile(loaderPath, loader, size);
}

void removeExportedPage(const DataFolder* folder) {
    wchar_t path[DATA_FOLDER_CAPACITY];
    if (!joinWide(path, DATA_FOLDER_CAPACITY, folder->path, L"\\Schemora.html")) return;
    if (isExistingFile(path)) DeleteFileW(path);
}
