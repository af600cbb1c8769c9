// Loaded into every process of the session by a global CBT hook that the test harness installs.
// When a message box activates, it names the icon that the box shows in a window property, so
// the harness can read it from outside: icon handles cannot be compared across processes.
#include <windows.h>

static int iconKind(HWND box) {
    HICON shown = nullptr;
    const int ICON_CONTROL_IDS[] = {20, 0x440};  // 20 on Windows, 0x440 in Wine
    for (int id : ICON_CONTROL_IDS) {
        HWND control = GetDlgItem(box, id);
        // The box itself is not shown yet, so the control's own style tells whether it is.
        if (control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0) shown = (HICON)SendMessageW(control, STM_GETICON, 0, 0);
        if (shown != nullptr) break;
    }
    if (shown == nullptr) return 0;
    if (shown == LoadIconW(nullptr, IDI_ERROR)) return 1;
    if (shown == LoadIconW(nullptr, IDI_WARNING)) return 2;
    if (shown == LoadIconW(nullptr, IDI_INFORMATION)) return 3;
    if (shown == LoadIconW(nullptr, IDI_QUESTION)) return 4;
    return 5;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK messageBoxProbe(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = (HWND)wParam;
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpW(className, L"#32770") == 0) {
            SetPropW(window, L"SchemoraTest.IconKind", (HANDLE)(INT_PTR)(iconKind(window) + 1));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
