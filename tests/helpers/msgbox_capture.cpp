#include "msgbox_capture.h"

#include <algorithm>

static thread_local MessageBoxCapture* currentCapture = nullptr;

// The box is not shown yet when it activates, so a control's own style says whether it is.
static bool hasVisibleControl(HWND box, int id) {
    HWND control = GetDlgItem(box, id);
    return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

static bool showsErrorIcon(HWND box) {
    const int ICON_CONTROL_IDS[] = {20, 0x440};  // 20 on Windows, 0x440 in Wine
    for (int id : ICON_CONTROL_IDS) {
        if (!hasVisibleControl(box, id)) continue;
        HICON shown = (HICON)SendMessageW(GetDlgItem(box, id), STM_GETICON, 0, 0);
        if (shown != nullptr) return shown == LoadIconW(nullptr, IDI_ERROR);
    }
    return false;
}

static const int OTHER_BUTTONS[] = {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP, IDTRYAGAIN, IDCONTINUE};

static CapturedMessageBox readBox(HWND box) {
    CapturedMessageBox seen;
    wchar_t buffer[8192];
    buffer[0] = 0;
    GetWindowTextW(box, buffer, 8192);
    seen.caption = buffer;
    buffer[0] = 0;
    GetDlgItemTextW(box, 0xFFFF, buffer, 8192);  // the message text's static control, in Wine too
    seen.text = buffer;
    seen.okButtonOnly = hasVisibleControl(box, IDOK);
    for (int id : OTHER_BUTTONS) seen.okButtonOnly = seen.okButtonOnly && !hasVisibleControl(box, id);
    seen.errorIcon = showsErrorIcon(box);
    return seen;
}

// OK when the box has it, else the first other button, so that no box stays open.
static void pressButton(HWND box) {
    int button = IDOK;
    if (!hasVisibleControl(box, IDOK)) {
        for (int id : OTHER_BUTTONS) {
            if (hasVisibleControl(box, id)) {
                button = id;
                break;
            }
        }
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(box, button));
}

LRESULT CALLBACK MessageBoxCapture::onCbt(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxCapture* capture = currentCapture;
    if (code == HCBT_ACTIVATE && capture != nullptr) {
        HWND window = (HWND)wParam;
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        std::vector<HWND>& answered = capture->answered_;
        // Wine also reports here the activation of another process's box when activation moves
        // on after this thread's box closed: only this thread's own boxes count. A box activated
        // again is the same box.
        const bool ownBox = window != nullptr && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
                            lstrcmpW(className, L"#32770") == 0;
        if (ownBox && std::find(answered.begin(), answered.end(), window) == answered.end()) {
            answered.push_back(window);
            capture->boxes_.push_back(readBox(window));
            pressButton(window);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

MessageBoxCapture::MessageBoxCapture() {
    if (currentCapture != nullptr) return;
    hook_ = SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    if (hook_ != nullptr) currentCapture = this;
}

MessageBoxCapture::~MessageBoxCapture() {
    if (hook_ == nullptr) return;
    UnhookWindowsHookEx(hook_);
    currentCapture = nullptr;
}
