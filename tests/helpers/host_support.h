#pragma once
// Helpers for the end-to-end tests of the embedded host: a run of the real Schemora.exe with its
// own loader and the build's stand-in runtime, a scenario for that runtime, the journal it
// writes, the host window as Win32 shows it, and the Edge double that records a fallback.
#include "fallback_support.h"
#include "launcher_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct HostWindowSeen {
    HWND handle = nullptr;  // null: no host window appeared
    std::wstring className;
    std::wstring firstTitle;
    std::wstring lastTitle;
    bool maximized = false;
    RECT client = {};
};

struct HostRunResult {
    RunResult run;
    HostWindowSeen window;
    std::vector<std::string> journal;       // the runtime's journal, line by line
    std::vector<std::string> browserLines;  // one line per start of the Edge double
    bool closedByTest = false;
};

// Decides, from the journal so far and the host window, when the test closes the window.
typedef std::function<bool(const std::vector<std::string>& journal, HWND window)> ClosePredicate;
// Called once when the host window is first seen.
typedef std::function<void(HWND window)> WindowHook;

class HostRun {
public:
    HostRun();
    RunFolders& folders() { return folders_; }
    const std::wstring& edge() const { return edge_; }
    std::wstring journalPath() const { return folders_ / L"journal.txt"; }
    // The body of the nth answer the runtime read back (1 for the first).
    std::string answerBody(int n) const;
    // The environment of the run: its folders, the runtime folder and the scenario.
    ChildEnv env() const;
    // A variable added to the run's environment.
    void setVariable(const std::wstring& name, const std::wstring& value) { extra_.with(name, value); }
    // How long a run may take before it counts as timed out (60 s unless set).
    void setTimeout(DWORD timeoutMs) { timeoutMs_ = timeoutMs; }
    // Runs Schemora.exe with the arguments and the scenario (empty: the plain engine).
    HostRunResult start(const std::wstring& arguments, const std::string& scenario, const ClosePredicate& closeWhen = {},
                        const WindowHook& onWindow = {});

private:
    RunFolders folders_;
    EdgeDouble edgeDouble_;
    std::wstring edge_;
    ChildEnv extra_;
    DWORD timeoutMs_ = 60000;
};

//--- reading the journal
std::vector<std::string> readLines(const std::wstring& path);
bool journalHas(const std::vector<std::string>& journal, const std::string& text);
size_t journalCount(const std::vector<std::string>& journal, const std::string& text);
std::vector<std::string> journalLinesWith(const std::vector<std::string>& journal, const std::string& text);
// Each text is found in a line after the line of the one before; the first missing one is named.
::testing::AssertionResult journalInOrder(const std::vector<std::string>& journal,
                                          const std::vector<std::string>& texts);
// The run's end report: every object handed out released, every string freed; and no call of a
// slot the runtime does not expect, and no scenario it could not read.
::testing::AssertionResult journalClean(const std::vector<std::string>& journal);
std::string describeJournal(const std::vector<std::string>& journal);

// Handlers for https, http and mailto links: each scheme's open command starts a browser double
// (`handler`) with the link, under HKLM\Software\Classes (what Wine reads) and
// HKCU\Software\Classes (what a user can change on Windows). Put back at the end.
// A user's choice that names the scheme's own class (a new Wine prefix has one for http and https)
// would reach the test's handler too; it is set aside meanwhile all the same, and put back.
class LinkHandlerSandbox : public RegistrySandbox {
public:
    LinkHandlerSandbox();
    ~LinkHandlerSandbox();
    bool registerHandler(const std::wstring& handler);

private:
    std::vector<std::wstring> choicesSetAside_;  // schemes whose UserChoice names their own class
};

// A text as the journal quotes it: in double quotes, with backslashes and quotes escaped.
std::string journalQuoted(const std::string& text);
// The number N of "body=<journal>.bodyN" in an answer line; 0 when there is none.
int answerBodyNumber(const std::string& answerLine);
