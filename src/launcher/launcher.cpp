// The start-up sequence: association, page, data folder, hand-off, loader, host, and the
// external-browser fallback when the host cannot show the page.
#include "launcher/launcher.h"

#include "fallback/fallback.h"
#include "host/host.h"
#include "page/page.h"
#include "shell/association.h"
#include "launcher/primitives.h"
#include "workspace/datafolder.h"
#include "workspace/handoff.h"

#include <shellapi.h>

// Made once and kept until the process ends; the host, the fallback and the crash guard read them.
static struct {
    EmbeddedPage page;
    DataFolder dataFolder;
    HandoffScript script;
    bool hasScript;
    wchar_t loaderPath[LOADER_PATH_CAPACITY];
} launcher;

// Who runs the fallback: the normal end or the crash guard claims it, and only the first one runs
// it. A guard's run is marked finished, with the fault's code, once the page is with a browser or
// its message has been answered.
enum : LONG { FALLBACK_FREE = 0, FALLBACK_BY_NORMAL_END = 1, FALLBACK_BY_GUARD = 2, FALLBACK_GUARD_FINISHED = 3 };
static volatile LONG fallbackState = FALLBACK_FREE;
static volatile DWORD guardExceptionCode = 0;
static volatile DWORD guardFallbackThreadId = 0;

static int runFallback() {
    return openInExternalBrowser(&launcher.page, launcher.hasScript ? &launcher.script : nullptr,
                                 &launcher.dataFolder);
}

static DWORD WINAPI guardFallbackThread(void*) {
    return (DWORD)runFallback();
}

static void awaitGuardFallback() {
    while (fallbackState == FALLBACK_BY_GUARD) Sleep(10);
}

// The faulting thread may have overflowed its stack, and the fallback needs tens of kilobytes of
// it, so the fallback runs on a thread of its own while the faulting one waits.
LONG WINAPI crashFilter(EXCEPTION_POINTERS* exception) {
    // A fault in the guard's own fallback ends the process at once: nobody else would finish it.
    if (GetCurrentThreadId() == guardFallbackThreadId) return EXCEPTION_EXECUTE_HANDLER;
    if (InterlockedCompareExchange(&fallbackState, FALLBACK_BY_GUARD, FALLBACK_FREE) != FALLBACK_FREE) {
        awaitGuardFallback();  // a second fault waits for the first one's fallback
        return EXCEPTION_EXECUTE_HANDLER;
    }
    guardExceptionCode = exception->ExceptionRecord->ExceptionCode;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, guardFallbackThread, nullptr, CREATE_SUSPENDED, &threadId);
    if (thread != nullptr) {
        guardFallbackThreadId = threadId;
        ResumeThread(thread);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    } else {
        // No thread to be had: the fallback runs here, as far as this stack allows.
        guardFallbackThreadId = GetCurrentThreadId();
        runFallback();
    }
    InterlockedExchange(&fallbackState, FALLBACK_GUARD_FINISHED);
    return EXCEPTION_EXECUTE_HANDLER;
}

int runLauncher() {
    // Before any library of ours is loaded: a library looked for by name comes from the system
    // folder only, never from the program's folder (a Downloads folder, say) or the current one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    int argumentCount = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &argumentCount);
    const wchar_t* fileArgument = nullptr;
    if (arguments != nullptr && argumentCount >= 2 && arguments[1][0] != 0) fileArgument = arguments[1];

    refreshFileAssociation();

    if (!unpackPage(&launcher.page)) {
        showErrorMessage(L"Schemora.exe \u00e8 danneggiato: scaricalo di nuovo.");
        return 1;
    }
    if (!prepareDataFolder(&launcher.dataFolder)) {
        showErrorMessage(
            L"Non riesco a preparare la cartella dei dati dell'utente.\n"
            L"Controlla di avere spazio libero sul disco e riprova.");
        return 1;
    }
    sweepStaleScripts(&launcher.dataFolder);
    if (fileArgument != nullptr) launcher.hasScript = buildHandoffScript(fileArgument, &launcher.script);
    if (arguments != nullptr) LocalFree(arguments);

    int hostResult = 0;
    if (extractLoader(&launcher.dataFolder, launcher.loaderPath)) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(crashFilter);
        hostResult = runBrowserHost(launcher.loaderPath, &launcher.page,
                                    launcher.hasScript ? &launcher.script : nullptr, &launcher.dataFolder);
        SetUnhandledExceptionFilter(previous);
    }

    // A fault on an engine thread may have claimed the fallback while the host still ran here:
    // the process ends only once that run is over, and with the fault's code.
    if (InterlockedCompareExchange(&fallbackState, FALLBACK_BY_NORMAL_END, FALLBACK_FREE) != FALLBACK_FREE) {
        awaitGuardFallback();
        return (int)guardExceptionCode;
    }
    if (hostResult == 1) {
        removeExportedPage(&launcher.dataFolder);
        return 0;
    }
    return runFallback();
}
