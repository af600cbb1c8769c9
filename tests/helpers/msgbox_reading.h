#pragma once
// Reading a message box's window: shared by the in-process capture, the harness that watches a
// child process, and the probe hook loaded into that child. Header-only so the probe DLL can use it.
#include <windows.h>

#include <string>

namespace msgbox {

// The probe's DPI change (msgbox_probe.cpp): a private system command, and where the rectangle
// it suggests begins.
const WPARAM DPI_CHANGE_COMMAND = 0xF0F0;
const LONG DPI_CHANGE_LEFT = 37;
const LONG DPI_CHANGE_TOP = 23;

// A control's own style tells whether it shows, also while the box itself is not shown yet.
inline bool hasVisibleControl(HWND box, int id) {
    HWND control = GetDlgItem(box, id);
    return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline std::wstring caption(HWND box) {
    wchar_t buffer[8192] = {};
    GetWindowTextW(box, buffer, 8192);
    return buffer;
}

// The message text sits in the static control 0xFFFF, in Wine too. A timeout, since the box's
// process may be stopped (under a debugger, say) while it is read.
inline std::wstring text(HWND box) {
    wchar_t buffer[8192] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 8192, (LPARAM)buffer, SMTO_ABORTIFHUNG, 2000, &ignored);
    return buffer;
}

const int OTHER_BUTTONS[] = {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP, IDTRYAGAIN, IDCONTINUE};

inline bool okButtonOnly(HWND box) {
    if (!hasVisibleControl(box, IDOK)) return false;
    for (int id : OTHER_BUTTONS) {
        if (hasVisibleControl(box, id)) return false;
    }
    return true;
}

enum IconKind { NO_ICON = 0, ERROR_ICON, WARNING_ICON, INFORMATION_ICON, QUESTION_ICON, OTHER_ICON };

// Icon handles compare only inside the box's own process.
inline IconKind iconKind(HWND box) {
    const int ICON_CONTROL_IDS[] = {20, 0x440};  // 20 on Windows, 0x440 in Wine
    HICON shown = nullptr;
    for (int id : ICON_CONTROL_IDS) {
        if (hasVisibleControl(box, id)) shown = (HICON)SendMessageW(GetDlgItem(box, id), STM_GETICON, 0, 0);
        if (shown != nullptr) break;
    }
    if (shown == nullptr) return NO_ICON;
    if (shown == LoadIconW(nullptr, IDI_ERROR)) return ERROR_ICON;
    if (shown == LoadIconW(nullptr, IDI_WARNING)) return WARNING_ICON;
    if (shown == LoadIconW(nullptr, IDI_INFORMATION)) return INFORMATION_ICON;
    if (shown == LoadIconW(nullptr, IDI_QUESTION)) return QUESTION_ICON;
    return OTHER_ICON;
}

}  // namespace msgbox
