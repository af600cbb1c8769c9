// A library planted where the program must not look for libraries. Loaded, it appends its own
// path and a line feed to the file that SCHEMORA_PLANTED_MARKS names. It can stand in for
// version.dll (the three functions the loader imports, each answering that it found nothing),
// and the probe runtime's importing build imports PlantedProbeMark from it.
#include <windows.h>

extern "C" int PlantedProbeMark() {
    return 1;
}

extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
    return FALSE;
}

static void markLoad(HMODULE self) {
    wchar_t marks[1024];
    DWORD length = GetEnvironmentVariableW(L"SCHEMORA_PLANTED_MARKS", marks, 1024);
    if (length == 0 || length >= 1024) return;
    wchar_t path[1024];
    DWORD pathLength = GetModuleFileNameW(self, path, 1023);
    if (pathLength == 0 || pathLength >= 1023) return;
    char line[4096];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, (int)pathLength, line, (int)sizeof line - 1, nullptr, nullptr);
    if (bytes <= 0) return;
    line[bytes++] = '\n';
    HANDLE file = CreateFileW(marks, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)bytes, &written, nullptr);
    CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) markLoad(module);
    return TRUE;
}
