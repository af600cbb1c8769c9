// Loaded into every process of the session by a global CBT hook that the test harness installs.
// Icon handles cannot be compared across processes, so the probe looks at them inside the
// process that shows them and leaves its verdict in a window property the harness can read:
//   - a message box: which standard icon it shows ("SchemoraTest.IconKind");
//   - the host window, once created: whether its class icons are the executable's icon group 1
//     ("SchemoraTest.HostIcons", 1 + bit 0 for the large icon, + bit 1 for the small one).
// It also plays a DPI change for the host window, which needs a rectangle in the host's own
// memory: a WM_SYSCOMMAND of the private command DPI_CHANGE_COMMAND, lParam MAKELPARAM(width,
// height), makes it send the window WM_DPICHANGED suggesting DPI_CHANGE_LEFT, DPI_CHANGE_TOP
// and that size (see msgbox_reading.h).
#include "msgbox_reading.h"

#include <vector>

static bool sameIconBits(HICON left, HICON right) {
    ICONINFO a = {}, b = {};
    if (left == nullptr || right == nullptr || !GetIconInfo(left, &a)) return false;
    if (!GetIconInfo(right, &b)) {
        DeleteObject(a.hbmColor);
        DeleteObject(a.hbmMask);
        return false;
    }
    BITMAP bitmapA = {}, bitmapB = {};
    GetObjectW(a.hbmColor, sizeof bitmapA, &bitmapA);
    GetObjectW(b.hbmColor, sizeof bitmapB, &bitmapB);
    bool same = bitmapA.bmWidth > 0 && bitmapA.bmWidth == bitmapB.bmWidth && bitmapA.bmHeight == bitmapB.bmHeight;
    if (same) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = bitmapA.bmWidth;
        info.bmiHeader.biHeight = bitmapA.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<DWORD> bitsA((size_t)bitmapA.bmWidth * bitmapA.bmHeight), bitsB(bitsA.size());
        HDC dc = GetDC(nullptr);
        GetDIBits(dc, a.hbmColor, 0, bitmapA.bmHeight, bitsA.data(), &info, DIB_RGB_COLORS);
        GetDIBits(dc, b.hbmColor, 0, bitmapB.bmHeight, bitsB.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        same = bitsA == bitsB;
    }
    DeleteObject(a.hbmColor);
    DeleteObject(a.hbmMask);
    DeleteObject(b.hbmColor);
    DeleteObject(b.hbmMask);
    return same;
}

static INT_PTR hostIconVerdict(HWND window) {
    HMODULE exe = GetModuleHandleW(nullptr);
    HICON large = (HICON)GetClassLongPtrW(window, GCLP_HICON);
    HICON small = (HICON)GetClassLongPtrW(window, GCLP_HICONSM);
    HICON expectedLarge = LoadIconW(exe, MAKEINTRESOURCEW(1));
    HICON expectedSmall = (HICON)LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    INT_PTR verdict = 1;
    if (large != nullptr && (large == expectedLarge || sameIconBits(large, expectedLarge))) verdict |= 2;
    if (sameIconBits(small, expectedSmall)) verdict |= 4;
    if (expectedSmall != nullptr) DestroyIcon(expectedSmall);
    return verdict;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK messageBoxProbe(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SYSCOMMAND && (wParam & 0xFFF0) == msgbox::DPI_CHANGE_COMMAND) {
        // The hook is not told the command's window: it is this process's host window.
        HWND window = FindWindowW(L"Schemora.Finestra", nullptr);
        DWORD owner = 0;
        if (window != nullptr) GetWindowThreadProcessId(window, &owner);
        if (window != nullptr && owner == GetCurrentProcessId()) {
            RECT suggested = {msgbox::DPI_CHANGE_LEFT, msgbox::DPI_CHANGE_TOP,
                              msgbox::DPI_CHANGE_LEFT + LOWORD(lParam), msgbox::DPI_CHANGE_TOP + HIWORD(lParam)};
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
        }
        return 1;  // the command itself is not carried out
    }
    if (code == HCBT_ACTIVATE || code == HCBT_CREATEWND) {
        HWND window = (HWND)wParam;
        wchar_t className[32] = {};
        GetClassNameW(window, className, 32);
        if (code == HCBT_ACTIVATE && lstrcmpW(className, L"#32770") == 0) {
            SetPropW(window, L"SchemoraTest.IconKind", (HANDLE)(INT_PTR)(msgbox::iconKind(window) + 1));
        } else if (lstrcmpW(className, L"Schemora.Finestra") == 0) {
            SetPropW(window, L"SchemoraTest.HostIcons", (HANDLE)hostIconVerdict(window));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
