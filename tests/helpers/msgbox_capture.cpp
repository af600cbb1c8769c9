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
