#pragma once
// Repairing or abandoning a failing engine, run by the window procedure.

// WM_TIMER with LOAD_WATCHDOG_TIMER.
void watchdogExpired();
// WM_HOST_RESTART_ENGINE.
void restartEngine();
// WM_HOST_RELOAD_PAGE.
void reloadPage();
