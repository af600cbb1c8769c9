#pragma once
// Helpers for the end-to-end tests of the external-browser fallback: browser doubles placed
// where a browser would be found, what they recorded, the file URL the program should build,
// registry sandboxes for the App Paths registrations and the .html handler, a network-style
// folder, and a run of the program whose tick count is fixed so its hand-off script's name is
// known in advance.
#include "harness.h"
#include "system_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


//--- the browsers' usual places below a program-files or local application data folder
extern const wchar_t* const EDGE_UNDER_FOLDER;    // \Microsoft\Edge\Application\msedge.exe
extern const wchar_t* const CHROME_UNDER_FOLDER;  // \Google\Chrome\Application\chrome.exe


// One run's folders in a scratch folder: the base of the data folder, the temporary folder and
// the two program-files folders ("Program Files" and "Program Files (x86)").
struct FallbackLayout {
    ScratchDir dir;
    std::wstring localAppData;
    std::wstring temp;
    std::wstring programFiles;
    std::wstring programFilesX86;
    FallbackLayout();
    ChildEnv env() const {
        ChildEnv env = isolatedEnv(localAppData, temp, programFiles);
        return env.with(L"ProgramFiles(x86)", programFilesX86);
    }
    std::wstring dataFolder() const;
    std::wstring pageFile() const;
};

// runProgram on the build's Schemora.exe; a start that fails is reported with the system's error.
RunResult runSchemora(const std::wstring& argumentText, const ChildEnv& env);

//--- browser doubles
// Copies browser-double.exe to `path`, making the folders on the way.
bool placeBrowserDouble(const std::wstring& path);
// Waits until no process started from any of these images is running any more (the program
// does not wait for the browser it starts), so their logs are complete.
void settleBrowserDoubles(const std::vector<std::wstring>& images, DWORD timeoutMs = 10000);
// The double's log ("" when it never ran), once every process started from it has ended.
std::string browserLog(const std::wstring& image);
// Same, for a double that is expected to run: waits up to timeoutMs for its log to appear.
std::string awaitBrowserLog(const std::wstring& image, DWORD timeoutMs = 10000);
// The log line a browser started by the fallback writes: "<browser>" --app="<url>".
std::string appCommandLine(const std::wstring& browser, const std::string& url);

//--- the page file, its URL and the hand-off script
std::wstring dataFolderOf(const std::wstring& localAppData);  // + "\Schemora"
std::wstring pageFileOf(const std::wstring& localAppData);    // + "\Schemora\Schemora.html"
// The editor page as the executable carries it, unpacked from its RCDATA 101 container.
std::string embeddedPageOf(const std::wstring& exe);
// The file URL of a local or network path, percent-encoded from its UTF-8 form.
std::string fileUrlOf(const std::wstring& path);
std::string base64Of(const std::string& bytes);
// The hand-off script expected for a file of that base name and content.
std::string handoffScriptFor(const std::wstring& baseName, const std::string& content);
// Names of the "apri-*.js" entries (files and folders) in a folder.
std::vector<std::wstring> scriptEntriesIn(const std::wstring& folder);
bool isHandoffScriptName(const std::wstring& name);  // "apri-" + 12 lowercase hex digits + ".js"

//--- a folder reached through a path that begins with two backslashes
class NetworkFolder {
public:
    NetworkFolder();
    ~NetworkFolder();
    NetworkFolder(const NetworkFolder&) = delete;
    NetworkFolder& operator=(const NetworkFolder&) = delete;
    bool usable() const { return !path_.empty(); }
    const std::wstring& whyNot() const { return whyNot_; }
    const std::wstring& path() const { return path_; }  // \\server\share\... , an empty folder

private:
    std::wstring path_;
    std::wstring cleanup_;  // what to remove at the end, by a local path
    std::wstring whyNot_;
};

//--- registry sandboxes: what the test changes is put back at the end
// A registry key's default value as it was, to be put back.
class SavedDefaultValue {
public:
    SavedDefaultValue(HKEY root, const std::wstring& key);
    void restore() const;
    bool matchesNow() const;  // the key and its default value are as they were saved

private:
    HKEY root_;
    std::wstring key_;
    std::wstring createdTop_;  // the highest key on the way that was missing
    bool keyExisted_ = false;
    bool valueExisted_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// Default values that a test changes, saved when it starts and put back by restore() (or at the
// end); restoredAsBefore() then checks that the registry is as it was found.
class RegistrySandbox {
public:
    RegistrySandbox() = default;
    ~RegistrySandbox() { restore(); }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    // Empty when the sandbox is usable; else why the test cannot run here.
    const std::wstring& whyNot() const { return whyNot_; }
    void restore();
    bool restoredAsBefore() const;

protected:
    std::vector<SavedDefaultValue> saved_;
    std::wstring whyNot_;
    bool restored_ = false;
};

// The App Paths registrations of msedge.exe and chrome.exe under HKCU and HKLM. While it lives
// none of them names a browser unless the test sets one.
class AppPathsSandbox : public RegistrySandbox {
public:
    AppPathsSandbox();
    bool set(HKEY root, const std::wstring& exeName, const std::wstring& value);
    static std::wstring keyOf(const std::wstring& exeName);
};

// Describes an App Paths registration of msedge.exe or chrome.exe that names an existing file
// (it would be started before any browser a test places in a folder); empty when there is none.
std::wstring appPathsRegistrationInTheWay();

// A test whose run of the program must find only the browsers that the test places: it is
// skipped where an App Paths registration names an installed browser.
class IsolatedBrowserSearch : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring inTheWay = appPathsRegistrationInTheWay();
        if (!inTheWay.empty()) GTEST_SKIP() << utf8(inTheWay);
    }
};

// A handler for .html files: ".html" = a test ProgId whose open command starts `handler` with
// the file's path, under HKLM\Software\Classes (what Wine reads) and HKCU\Software\Classes (what
// a user without administrator rights can change on Windows).
class HtmlHandlerSandbox : public RegistrySandbox {
public:
    HtmlHandlerSandbox();
    bool registerHandler(const std::wstring& handler);
};

// Whether the shell may find a handler for .html files (a class registered for ".html", or the
// user's own choice of one).
bool htmlHandlerMayExist();

//--- a run whose tick count is fixed
struct FixedTickRun {
    bool started = false;
    bool timedOut = false;
    bool tickReplaced = false;  // the program's own call to GetTickCount was answered
    DWORD processId = 0;
    DWORD exitCode = 0;
    std::vector<std::wstring> boxTexts;  // any message box is recorded and answered with OK
};
// Runs `exe` as a debuggee: every call that the executable's own code makes to GetTickCount
// returns `tick`; calls from system libraries get the real count. `beforeStart` runs with the
// new process's id before the process executes any code.
FixedTickRun runWithFixedTickCount(const std::wstring& exe,
                                   const std::wstring& argumentText,
                                   const ChildEnv& env,
                                   DWORD tick,
                                   void (*beforeStart)(DWORD processId, void* context),
                                   void* context,
                                   DWORD timeoutMs = 60000);
// "apri-" + the tick as 8 digits + the low 16 bits of the process id as 4 digits + ".js".
std::wstring handoffScriptName(DWORD tick, DWORD processId);
