// Keeps the Wine prefix's desktop in use for the whole test run, and so its explorer.exe alive.
// Wine closes a desktop a moment after its last process leaves it, and explorer.exe ends with it;
// the next test process that makes a window then starts explorer.exe anew, and explorer.exe
// inherits that process's standard streams: ctest, reading them, waits for explorer.exe to end,
// which under a busy run of tests side by side can take longer than the test's time-out. Started
// by tools/wineprefix.sh with its streams on /dev/null; it makes no window and runs until the
// prefix's server is stopped.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
