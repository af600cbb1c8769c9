// Loaded into every process of the session by a global CBT hook that the test harness installs.
// When a message box activates, it names the icon that the box shows in a window property, so
// the harness can read it from outside: icon handles cannot be compared across processes.
#include "msgbox_reading.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK messageBoxProbe(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = (HWND)wParam;
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpW(className, L"#32770") == 0) {
            SetPropW(window, L"SchemoraTest.IconKind", (HANDLE)(INT_PTR)(msgbox::iconKind(window) + 1));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
