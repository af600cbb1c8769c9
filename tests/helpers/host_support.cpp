/*
 * Runs Schemora.exe in a scratch environment, watches its window from outside and examines the
 * line journal the run leaves. HostRun::start hands an environment and a poll callback to
 * runProgramPolling; the callback finds the window, records its state and posts WM_CLOSE once the
 * caller's predicate agrees. The journal is read during the run for that predicate and again
 * afterwards for the result, which the journal functions then search. LinkHandlerSandbox stands
 * apart: it must exist before registerHandler writes, because its constructor notes what its
 * destructor puts back.
 */
#include "host_support.h"

#include "journal_reading.h"


std::vector<std::string> readLines(const std::wstring& path) {
    return linesOf(readFileOr(path));
}

HostRun::HostRun() {
    edge_ = edgeDouble_.install(folders_.programFiles());
}

ChildEnv HostRun::env() const {
    ChildEnv env = folders_.env();
    env.with(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", standinRuntimeFolder()).with(L"SCHEMORA_STANDIN_JOURNAL",
                                                                                  journalPath());
    for (const auto& variable : extra_.set) env.with(variable.first, variable.second);
    return env;
}

std::string HostRun::answerBody(int n) const {
    return readFileOr(journalPath() + L".body" + std::to_wstring(n), "<no body " + std::to_string(n) + ">");
}

// EnumWindows takes a plain function pointer, so the lambda captures nothing, and the process id
// and the result travel through the LPARAM. Returning FALSE stops the walk at the first match.
// Null means no match yet, and the caller looks again at the next poll.
static HWND findHostWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search = {processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            Search* search = (Search*)context;
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            if (owner == search->processId && lstrcmpW(className, L"Schemora.Finestra") == 0) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// False when the window did not answer in time, or is gone.
static bool readWindowTitle(HWND window, std::wstring* title) {
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    // The timeout keeps a hung host from blocking the poll for good. On failure *title is left
    // alone, so the caller's lastTitle keeps the last text that was read.
    if (SendMessageTimeoutW(window, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &ignored) == 0) return false;
    *title = text;
    return true;
}

HostRunResult HostRun::start(const std::wstring& arguments, const std::string& scenario, const ClosePredicate& closeWhen,
                             const WindowHook& onWindow) {
    HostRunResult result;
    ChildEnv env = this->env();
    if (!scenario.empty()) {
        std::wstring scenarioPath = folders_ / L"scenario.txt";
        EXPECT_TRUE(writeFile(scenarioPath, scenario));
        env.with(L"SCHEMORA_STANDIN_SCENARIO", scenarioPath);
    }
    HostWindowSeen& seen = result.window;
    result.run = runProgramPolling(binPath(L"Schemora.exe"), arguments, env, timeoutMs_, [&](DWORD processId) {
        // The handle is set once and not cleared, so this block completes for one window per run.
        // The state is recorded before onWindow is called, so the hook's changes do not show in
        // these first values.
        if (seen.handle == nullptr) {
            HWND window = findHostWindow(processId);
            if (window == nullptr) return;
            seen.handle = window;
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            seen.className = className;
            readWindowTitle(window, &seen.firstTitle);
            seen.maximized = IsZoomed(window) != FALSE;
            GetClientRect(window, &seen.client);
            if (onWindow) onWindow(window);
        }
        if (!IsWindow(seen.handle)) return;
        readWindowTitle(seen.handle, &seen.lastTitle);
        if (closeWhen && !result.closedByTest && closeWhen(readLines(journalPath()), seen.handle)) {
            // Set so that later polls, which may come while the window is still closing, do not
            // post a second WM_CLOSE.
            result.closedByTest = true;
            PostMessageW(seen.handle, WM_CLOSE, 0, 0);
        }
    });
    EXPECT_TRUE(result.run.started);
    EXPECT_FALSE(result.run.timedOut);
    result.journal = readLines(journalPath());
    // Waits for a running Edge double to end before its log is read.
    result.browserLines = browserLogLines(edge_);
    return result;
}

bool journalHas(const std::vector<std::string>& journal, const std::string& text) {
    return journalCount(journal, text) != 0;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
size_t journalCount(const std::vector<std::string>& journal, const std::string& text) {
    size_t count = 0;
    for (const std::string& line : journal) {
        if (line.find(text) != std::string::npos) count++;
    }
    return count;
}

std::vector<std::string> journalLinesWith(const std::vector<std::string>& journal, const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : journal) {
        if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

std::string describeJournal(const std::vector<std::string>& journal) {
    return "journal:\n" + listed(journal);
}

::testing::AssertionResult journalInOrder(const std::vector<std::string>& journal,
                                          const std::vector<std::string>& texts) {
    std::vector<std::string> patterns;
    // The stars turn a whole-line match into a search within the line. A * inside a text is a
    // wildcard here too, unlike in journalHas, where it is an ordinary character.
    for (const std::string& text : texts) patterns.push_back("*" + text + "*");
    return inOrder(journal, patterns);
}

static std::wstring schemeCommandKey(const wchar_t* scheme) {
    return std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
}

static const wchar_t* const LINK_SCHEMES[] = {L"https", L"http", L"mailto"};

static std::wstring userChoiceKey(const std::wstring& scheme) {
    return L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" + scheme + L"\\UserChoice";
}

LinkHandlerSandbox::LinkHandlerSandbox() {
    for (const wchar_t* scheme : LINK_SCHEMES) {
        std::wstring progId;
        if (readRegString(HKEY_CURRENT_USER, userChoiceKey(scheme), L"ProgId", &progId)) {
            // The comparison ignores case. For http, a ProgId of "http" is deleted and remembered,
            // while any other name leaves the choice in place and fills whyNot_.
            if (lstrcmpiW(progId.c_str(), scheme) != 0) {
                whyNot_ = L"the user's own choice of a handler for " + std::wstring(scheme) + L" links overrides the test's";
            } else if (RegDeleteKeyW(HKEY_CURRENT_USER, userChoiceKey(scheme).c_str()) == ERROR_SUCCESS) {
                choicesSetAside_.push_back(scheme);
            }
        }
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) saved_.emplace_back(root, schemeCommandKey(scheme));
    }
}

LinkHandlerSandbox::~LinkHandlerSandbox() {
    restore();
    for (const std::wstring& scheme : choicesSetAside_) writeRegString(HKEY_CURRENT_USER, userChoiceKey(scheme), L"ProgId", scheme);
}

bool LinkHandlerSandbox::registerHandler(const std::wstring& handler) {
    std::wstring line = L"\"" + handler + L"\" \"%1\"";
    bool user = true, machine = true;
    for (const wchar_t* scheme : LINK_SCHEMES) {
        // The write stands left of && so that it is still tried after an earlier one failed; with
        // the flag first, one failure would skip the remaining schemes.
        user = writeRegString(HKEY_CURRENT_USER, schemeCommandKey(scheme), nullptr, line) && user;
        machine = writeRegString(HKEY_LOCAL_MACHINE, schemeCommandKey(scheme), nullptr, line) && machine;
    }
    return runningUnderWine() ? machine : user;
}

::testing::AssertionResult journalClean(const std::vector<std::string>& journal) {
    bool ended = false;
    std::string problems;
    for (const std::string& line : journal) {
        if (line == "end") ended = true;
        if (line.rfind("unfreed ", 0) == 0) problems += "  " + line + "\n";
        // A call the runtime does not expect, or a scenario it could not read, spoils the run too.
        if (line.find("(unexpected, slot ") != std::string::npos || line.rfind("scenario-error", 0) == 0) {
            problems += "  " + line + "\n";
        }
        // The space in " 0" matters: "refs x 0" passes, while "refs x 10" ends in "10" and is
        // listed as a problem.
        if (line.rfind("refs ", 0) == 0 && line.size() >= 2 && line.compare(line.size() - 2, 2, " 0") != 0) {
            problems += "  " + line + "\n";
        }
    }
    // Without the end line, an absence of problem lines proves nothing, so this is checked first.
    if (!ended) return ::testing::AssertionFailure() << "the journal has no end report\n" << describeJournal(journal);
    if (!problems.empty()) {
        return ::testing::AssertionFailure() << "references kept, strings not freed, unexpected calls or a bad scenario:\n"
                                             << problems << describeJournal(journal);
    }
    return ::testing::AssertionSuccess();
}

std::string journalQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

int answerBodyNumber(const std::string& answerLine) {
    size_t at = answerLine.find(".body");
    if (at == std::string::npos) return 0;
    // 5 is the length of ".body". atoi stops at the first character that is not a digit, so
    // ".body12 ok" gives 12.
    return atoi(answerLine.c_str() + at + 5);
}
