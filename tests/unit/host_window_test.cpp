// The host window's procedure in process, on a window of the test's own class that uses it: what
// its end leaves behind. (The engine's side of the window is driven end to end, through the
// stand-in runtime's journal, in tests/e2e/host_test.cpp.)
#include "host/host_state.h"
#include "host/window.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <wchar.h>

namespace {

// Whether the C allocator still counts the block as in use.
bool stillAllocated(const void* block) {
    HANDLE heap = (HANDLE)_get_heap_handle();
    PROCESS_HEAP_ENTRY entry = {};
    bool found = false;
    HeapLock(heap);
    while (!found && HeapWalk(heap, &entry)) {
        found = (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 && entry.lpData == block;
    }
    HeapUnlock(heap);
    return found;
}

HWND createHostLikeWindow() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SchemoraTest.HostWindow";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"Schemora", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

wchar_t* linkCopy(const wchar_t* link) {
    size_t count = wcslen(link) + 1;
    wchar_t* copy = (wchar_t*)malloc(count * sizeof(wchar_t));
    if (copy != nullptr) wmemcpy(copy, link, count);
    return copy;
}

// Links posted to the window and not yet taken when it is destroyed: the system would drop the
// messages, and their buffers with them. The window frees them on its way out, leaves other
// messages alone, and afterwards a failure the engine reports brings no fallback.
TEST(HostWindowEnd, FreesQueuedLinksAndLeavesNothingToFallBackTo) {
    hostWindow = createHostLikeWindow();
    ASSERT_NE(hostWindow, nullptr);
    const wchar_t* const LINKS[] = {L"https://example.com/uno", L"mailto:due@example.com", L"http://example.com/tre"};
    wchar_t* queued[3] = {};
    for (int i = 0; i < 3; i++) {
        queued[i] = linkCopy(LINKS[i]);
        ASSERT_NE(queued[i], nullptr);
        ASSERT_TRUE(PostMessageW(hostWindow, WM_HOST_OPEN_LINK, 0, (LPARAM)queued[i]));
        ASSERT_TRUE(stillAllocated(queued[i])) << "the check sees a block that is in use";
    }
    const UINT OTHER = WM_APP + 40;
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), OTHER, 0, 0));

    ASSERT_TRUE(DestroyWindow(hostWindow));
    for (int i = 0; i < 3; i++) EXPECT_FALSE(stillAllocated(queued[i])) << i;
    EXPECT_TRUE(hostState.windowDestroyed);

    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, (HWND)-1, OTHER, OTHER, PM_REMOVE)) << "a message of another kind stays";

    // What an engine callback would do once the window is gone changes nothing.
    requestFallback();
    EXPECT_FALSE(hostState.fallbackRequested);
    EXPECT_FALSE(hostState.closing);
    EXPECT_TRUE(hostIsEnding());
}

}  // namespace
