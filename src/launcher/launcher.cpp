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

// The normal end and the crash guard both claim the fallback here; only the first one runs it.
static volatile LONG fallbackClaimed = 0;

static int runFallback() {
    return openInExternalBrowser(&launcher.page, launcher.hasScript ? &launcher.script : nullptr,
                                 &launcher.dataFolder);
}

LONG WINAPI crashFilter(EXCEPTION_POINTERS*) {
    if (InterlockedExchange(&fallbackClaimed, 1) == 0) runFallback();
    return EXCEPTION_EXECUTE_HANDLER;
}

int runLauncher() {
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

    if (extractLoader(&launcher.dataFolder, launcher.loaderPath)) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(crashFilter);
        int hostResult = runBrowserHost(launcher.loaderPath, &launcher.page,
                                        launcher.hasScript ? &launcher.script : nullptr, &launcher.dataFolder);
        SetUnhandledExceptionFilter(previous);
        if (hostResult == 1) {
            removeExportedPage(&launcher.dataFolder);
            return 0;
        }
    }

    if (InterlockedExchange(&fallbackClaimed, 1) != 0) return 0;
    return runFallback();
}
