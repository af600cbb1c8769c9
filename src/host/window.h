#pragma once
// The host window: its procedure, which the class of runBrowserHost uses and so may a test's own
// window, and the steps that bring it on screen, one function each as runBrowserHost takes them
// (the benchmark times them one by one).
#include <windows.h>

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Schemora.Finestra", with the application icon at both sizes; false when it is not registered.
bool registerHostWindowClass(HINSTANCE instance);
// The host window, not yet shown; null when it cannot be made.
HWND createHostWindow(HINSTANCE instance);
// Maximised, with its empty background painted at once.
void showHostWindow(HWND window);
