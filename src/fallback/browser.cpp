// The external-browser fallback: the page goes into the data folder and opens in Microsoft Edge
// or Google Chrome as an application window, else with the shell's handler for HTML files.
#include "fallback/fallback.h"

#include "launcher/primitives.h"
#include "page/page.h"
#include "workspace/datafolder.h"
#include "workspace/handoff.h"

#include <windows.h>
#include <shellapi.h>

const uint32_t APP_PATHS_KEY_CAPACITY = 256;
const DWORD ENV_VALUE_CAPACITY = 260;

bool buildFileUrl(const wchar_t* path, wchar_t* url) {
    char utf8[PAGE_PATH_UTF8_CAPACITY];
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr) == 0) return false;
    return encodeFileUrl((const unsigned char*)utf8, url);
}

// Only the key's default value is used, with one pair of surrounding quotes removed; a value with
// arguments after the path fails the existence test.
bool findAppPathsExe(const wchar_t* exeName, wchar_t* path) {
    wchar_t key[APP_PATHS_KEY_CAPACITY];
    if (!joinWide(key, APP_PATHS_KEY_CAPACITY, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\", exeName)) {
        return false;
    }
    const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (HKEY root : roots) {
        DWORD size = BROWSER_PATH_CAPACITY * sizeof(wchar_t);
        path[0] = 0;
        if (RegGetValueW(root, key, nullptr, RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS) continue;
        uint64_t length = wideLength(path);
        if (length == 0) continue;
        if (length >= 2 && path[0] == L'"' && path[length - 1] == L'"') {
            path[length - 1] = 0;
            moveBytes(path, path + 1, (length - 1) * sizeof(wchar_t));
        }
        if (isExistingFile(path)) return true;
    }
    return false;
}

bool findExeUnderEnvFolder(const wchar_t* variable, const wchar_t* relativePath, wchar_t* path) {
    wchar_t folder[ENV_VALUE_CAPACITY];
    DWORD length = GetEnvironmentVariableW(variable, folder, ENV_VALUE_CAPACITY);
    if (length == 0 || length >= ENV_VALUE_CAPACITY) return false;
    if (!joinWide(path, BROWSER_PATH_CAPACITY, folder, relativePath)) return false;
    return isExistingFile(path);
}

// Edge before Chrome; the two visit the program-files folders in opposite orders.
static bool findBrowser(wchar_t* path) {
    const wchar_t* EDGE = L"\\Microsoft\\Edge\\Application\\msedge.exe";
    const wchar_t* CHROME = L"\\Google\\Chrome\\Application\\chrome.exe";
    return findAppPathsExe(L"msedge.exe", path) || findExeUnderEnvFolder(L"ProgramFiles(x86)", EDGE, path) ||
           findExeUnderEnvFolder(L"ProgramFiles", EDGE, path) || findExeUnderEnvFolder(L"LOCALAPPDATA", EDGE, path) ||
           findAppPathsExe(L"chrome.exe", path) || findExeUnderEnvFolder(L"ProgramFiles", CHROME, path) ||
           findExeUnderEnvFolder(L"ProgramFiles(x86)", CHROME, path) ||
           findExeUnderEnvFolder(L"LOCALAPPDATA", CHROME, path);
}

// "<browser>" --app="<url>"
static bool launchBrowser(const wchar_t* browser, const wchar_t* url) {
    wchar_t command[BROWSER_COMMAND_CAPACITY];
    if (!joinWide(command, BROWSER_COMMAND_CAPACITY, L"\"", browser) ||
        !joinWide(command, BROWSER_COMMAND_CAPACITY, command, L"\" --app=\"") ||
        !joinWide(command, BROWSER_COMMAND_CAPACITY, command, url) ||
        !joinWide(command, BROWSER_COMMAND_CAPACITY, command, L"\"")) {
        return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(browser, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The new page is written beside the old one, under a name of this process's own, and moved over
// it only once every byte is on disk: a write that stops short (a full disk, a quota) leaves the
// page that stood there untouched, and no damaged one in its place.
static bool replacePageFile(const wchar_t* pagePath, const EmbeddedPage* page) {
    wchar_t suffix[] = L".00000000.tmp";
    DWORD processId = GetCurrentProcessId();
    for (int i = 0; i < 8; i++) suffix[8 - i] = L"0123456789abcdef"[(processId >> (4 * i)) & 15];
    wchar_t temporaryPath[DATA_FOLDER_CAPACITY];
    if (!joinWide(temporaryPath, DATA_FOLDER_CAPACITY, pagePath, suffix)) return false;
    if (writeWholeFile(temporaryPath, page->bytes, page->length) &&
        MoveFileExW(temporaryPath, pagePath, MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    DeleteFileW(temporaryPath);
    return false;
}

int openInExternalBrowser(const EmbeddedPage* page, const HandoffScript* script, const DataFolder* folder) {
    wchar_t pagePath[DATA_FOLDER_CAPACITY];
    if (!joinWide(pagePath, DATA_FOLDER_CAPACITY, folder->path, L"\\Schemora.html") ||
        (!fileHasContent(pagePath, page->bytes, page->length) && !replacePageFile(pagePath, page) &&
         !isExistingFile(pagePath))) {
        showErrorMessage(
            L"Non riesco a preparare la pagina dell'editor nella cartella dei dati dell'utente.\n"
            L"Controlla di avere spazio libero sul disco e riprova.");
        return 1;
    }

    wchar_t url[FILE_URL_CAPACITY];
    if (!buildFileUrl(pagePath, url)) {
        showErrorMessage(L"Il percorso della cartella dei dati \u00e8 troppo lungo.");
        return 1;
    }

    // The script goes beside the page and is named in the fragment, when all of it fits.
    if (script != nullptr) {
        wchar_t scriptPath[DATA_FOLDER_CAPACITY];
        if (joinWide(scriptPath, DATA_FOLDER_CAPACITY, folder->path, L"\\") &&
            joinWide(scriptPath, DATA_FOLDER_CAPACITY, scriptPath, script->name) &&
            script->length <= 0xFFFFFFFFu &&
            writeWholeFile(scriptPath, script->bytes, (uint32_t)script->length)) {
            wchar_t fragment[80];
            if (joinWide(fragment, 80, L"#apri=", script->name)) (void)joinWide(url, FILE_URL_CAPACITY, url, fragment);
        }
    }

    // Once a browser is found no other is tried, even when it will not start.
    wchar_t browser[BROWSER_PATH_CAPACITY];
    if (findBrowser(browser) && launchBrowser(browser, url)) return 0;

    // The shell gets the page's path, not the URL: a hand-off fragment cannot reach it.
    if ((INT_PTR)ShellExecuteW(nullptr, L"open", pagePath, nullptr, nullptr, SW_SHOWNORMAL) > 32) return 0;

    showErrorMessage(
        L"Non trovo un browser con cui aprire l'editor.\n"
        L"Installa Microsoft Edge, Google Chrome o Firefox e riprova.");
    return 1;
}
