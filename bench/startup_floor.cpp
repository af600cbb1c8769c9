// The floor of the benchmark's start-up line: an empty program that loads the system DLLs that
// Schemora.exe imports and starts the browser the way the fallback does, then ends.
//   schemora-startup-floor.exe <browser> <url>      starts "<browser>" --app="<url>"
//   schemora-startup-floor.exe --clock <file>       writes the milliseconds from its own creation
//                                                   to its entry point into <file>
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

// One function of each DLL beyond KERNEL32 and the C runtime, so that the loader maps them all.
static const void* volatile IMPORTED[] = {(const void*)&RegCloseKey, (const void*)&CoTaskMemFree,
                                          (const void*)&CommandLineToArgvW, (const void*)&MessageBoxW};

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (IMPORTED[0] == nullptr) return 3;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) return 2;
    if (lstrcmpW(arguments[1], L"--clock") == 0) {
        FILETIME created, exited, kernel, user, now;
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        GetSystemTimePreciseAsFileTime(&now);
        ULARGE_INTEGER start, at;
        start.LowPart = created.dwLowDateTime;
        start.HighPart = created.dwHighDateTime;
        at.LowPart = now.dwLowDateTime;
        at.HighPart = now.dwHighDateTime;
        char text[32];
        int written = wsprintfA(text, "%lu", (unsigned long)((at.QuadPart - start.QuadPart) / 10));  // microseconds
        HANDLE file = CreateFileW(arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        DWORD done = 0;
        WriteFile(file, text, (DWORD)written, &done, nullptr);
        CloseHandle(file);
        return 0;
    }
    wchar_t command[8192];
    const int length = lstrlenW(arguments[1]) + lstrlenW(arguments[2]) + 16;
    if (length > 8192) return 2;
    lstrcpyW(command, L"\"");
    lstrcatW(command, arguments[1]);
    lstrcatW(command, L"\" --app=\"");
    lstrcatW(command, arguments[2]);
    lstrcatW(command, L"\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(arguments[1], command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    LocalFree(arguments);
    return 0;
}
