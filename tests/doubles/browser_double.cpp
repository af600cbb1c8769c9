// A browser double: records the command line it was started with, as UTF-8, one line per start,
// in "<its own path>.log", and exits. Tests copy it to where a browser would be installed.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t logPath[4096];
    DWORD length = GetModuleFileNameW(nullptr, logPath, 4096 - 8);
    if (length == 0 || length >= 4096 - 8) return 2;
    lstrcpyW(logPath + length, L".log");

    const wchar_t* commandLine = GetCommandLineW();
    int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return 2;
    char* utf8 = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size + 1);
    if (utf8 == nullptr) return 2;
    WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, utf8, size, nullptr, nullptr);
    utf8[size - 1] = '\n';

    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    BOOL ok = WriteFile(log, utf8, (DWORD)size, &written, nullptr);
    CloseHandle(log);
    return ok && written == (DWORD)size ? 0 : 2;
}
