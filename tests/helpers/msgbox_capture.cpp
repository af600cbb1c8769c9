#include "msgbox_capture.h"

#include "msgbox_reading.h"

#include <algorithm>

static thread_local MessageBoxCapture* currentCapture = nullptr;

static CapturedMessageBox readBox(HWND box) {
    CapturedMessageBox seen;
    seen.caption = msgbox::caption(box);
    seen.text = msgbox::text(box);
    seen.okButtonOnly = msgbox::okButtonOnly(box);
    seen.errorIcon = msgbox::iconKind(box) == msgbox::ERROR_ICON;
    return seen;
}

// OK when the box has it, else the first other button, so that no box stays open.
static void pressButton(HWND box) {
    int button = IDOK;
    if (!msgbox::hasVisibleControl(box, IDOK)) {
        for (int id : msgbox::OTHER_BUTTONS) {
            if (msgbox::hasVisibleControl(box, id)) {
                button = id;
                break;
            }
        }
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(box, button));
}

// Wine also reports the activation of another process's box when activation moves on after this
// thread's box closed: only this thread's own boxes count. A box seen again is the same box.
void MessageBoxCapture::answer(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    const bool ownBox = window != nullptr && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
                        lstrcmpW(className, L"#32770") == 0;
    if (ownBox && std::find(answered_.begin(), answered_.end(), window) == answered_.end()) {
        answered_.push_back(window);
        boxes_.push_back(readBox(window));
        pressButton(window);
    }
}

LRESULT CALLBACK MessageBoxCapture::onCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && currentCapture != nullptr) currentCapture->answer((HWND)wParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MessageBoxCapture::onWindowProcedureReturn(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* call = (const CWPRETSTRUCT*)lParam;
    if (code == HC_ACTION && currentCapture != nullptr && call->message == WM_INITDIALOG) {
        currentCapture->answer(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

MessageBoxCapture::MessageBoxCapture() {
    if (currentCapture != nullptr) return;
    hook_ = SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    initHook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, onWindowProcedureReturn, nullptr, GetCurrentThreadId());
    if (hook_ != nullptr) currentCapture = this;
}

MessageBoxCapture::~MessageBoxCapture() {
    if (initHook_ != nullptr) UnhookWindowsHookEx(initHook_);
    if (hook_ == nullptr) return;
    UnhookWindowsHookEx(hook_);
    currentCapture = nullptr;
}
