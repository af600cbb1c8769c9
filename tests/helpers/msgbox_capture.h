#pragma once
// Reads and answers the message boxes that the code under test shows on the calling thread.
// Hooks on that thread see each box as it is activated, or as its dialog is initialised when
// another process holds the foreground and the box is never activated; the first of the two
// records its caption, text, buttons and icon and presses its button, so a modal box never
// blocks the test. Handles are
// compared in the box's own process, so the icon can be checked against the system's.
#include <windows.h>

#include <string>
#include <vector>

struct CapturedMessageBox {
    std::wstring caption;
    std::wstring text;
    bool okButtonOnly = false;
    bool errorIcon = false;
};

// Installs the hook on the calling thread for the object's lifetime; one capture per thread.
class MessageBoxCapture {
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    bool installed() const { return hook_ != nullptr; }
    const std::vector<CapturedMessageBox>& boxes() const { return boxes_; }
    void clear() { boxes_.clear(); }

private:
    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK onWindowProcedureReturn(int code, WPARAM wParam, LPARAM lParam);
    void answer(HWND window);
    HHOOK hook_ = nullptr;
    HHOOK initHook_ = nullptr;
    std::vector<HWND> answered_;
    std::vector<CapturedMessageBox> boxes_;
};
