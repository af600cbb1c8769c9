#pragma once
#include <windows.h>

// Runs the whole start-up sequence once and returns the process's exit status: 0 or 1, or the
// fault's code when the crash guard ran the fallback.
int runLauncher();
// In force only while the host runs: brings the page to a browser once, from a thread of its own,
// then lets the system end the process with the exception's code.
LONG WINAPI crashFilter(EXCEPTION_POINTERS* exception);
