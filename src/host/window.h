#pragma once
// The host window's procedure: the class of runBrowserHost uses it, and so may a test's own window.
#include <windows.h>

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
