// The embedded host end to end: the real Schemora.exe with its own loader and the build's
// stand-in runtime, which plays a scenario and journals every call the host makes. Each run has
// its own folders and an Edge double that records a fallback.
#include "fallback_support.h"
#include "host_support.h"
#include "journal_reading.h"
#include "msgbox_reading.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const std::string ORIGIN = "https://schemora.example/";
const char* const PAGE_HEADERS = "Content-Type: text/html; charset=utf-8\\r\\nCache-Control: no-store";
const char* const SCRIPT_HEADERS = "Content-Type: text/javascript; charset=utf-8\\r\\nCache-Control: no-store";
const char* const NOT_FOUND_HEADERS = "Content-Type: text/plain; charset=utf-8\\r\\nCache-Control: no-store";

const std::vector<std::string> SETTINGS_IN_ORDER = {
    "put_AreDevToolsEnabled 0",        "put_AreDefaultContextMenusEnabled 0", "put_IsStatusBarEnabled 0",
    "put_IsZoomControlEnabled 0",      "put_AreHostObjectsAllowed 0",         "put_AreBrowserAcceleratorKeysEnabled 0",
    "put_IsGeneralAutofillEnabled 0",  "put_IsPasswordAutosaveEnabled 0",     "put_IsPinchZoomEnabled 0",
    "put_IsSwipeNavigationEnabled 0",
};
const std::vector<std::string> REGISTRATIONS_IN_ORDER = {
    "add_WebResourceRequested", "AddWebResourceRequestedFilter", "add_NavigationStarting",
    "add_NavigationCompleted",  "add_NewWindowRequested",        "add_DocumentTitleChanged",
    "add_ProcessFailed",        "add_WebMessageReceived",        "add_PermissionRequested",
};

// The window is closed by the test once the runtime has delivered the page's title, so the whole
// plain load has been played.
bool loaded(const std::vector<std::string>& journal, HWND) {
    return journalHas(journal, "event document-title-changed");
}

std::string scriptNameIn(const std::string& navigateLine) {
    std::smatch match;
    if (!std::regex_search(navigateLine, match, std::regex("apri-[0-9a-f]{12}\\.js"))) return std::string();
    return match.str();
}

// The answer lines of the journal, by URL.
std::string answerLineFor(const std::vector<std::string>& journal, const std::string& url) {
    for (const std::string& line : journal) {
        if (line.rfind("answer url=\"" + url + "\" ", 0) == 0) return line;
    }
    return std::string();
}

class HostMainPath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(host_.edge().empty());
        schema_ = host_.folders() / L"schema.er";
        ASSERT_TRUE(writeFile(schema_, SCHEMA));
        // A page left by an earlier fallback goes once the user has closed the host window.
        ASSERT_TRUE(makeDirs(host_.folders().dataFolder()));
        ASSERT_TRUE(writeFile(host_.folders().dataFolder() + L"\\Schemora.html", "old page"));
    }

    const std::string SCHEMA = "{\"formato\":\"schemora-er\",\"versione\":1,\"entità\":[]}\n";
    HostRun host_;
    std::wstring schema_;
};

TEST_F(HostMainPath, ShowsThePageWithTheFileAndEndsCleanlyWhenClosed) {
    HostRunResult result = host_.start(quoteArg(schema_), "", loaded);
    const std::vector<std::string>& journal = result.journal;

    EXPECT_TRUE(result.closedByTest) << describeJournal(journal);
    EXPECT_EQ(result.run.exitCode, 0u);
    EXPECT_TRUE(result.run.boxes.empty()) << describeBoxes(result.run);
    EXPECT_TRUE(result.browserLines.empty()) << "no fallback after a closed window";
    EXPECT_FALSE(pathExists(host_.folders().dataFolder() + L"\\Schemora.html"));

    // the engine's user-data folder, in the data folder
    EXPECT_TRUE(journalHas(journal, "userDataFolder=" + journalQuoted(utf8(host_.folders().dataFolder()) + "\\WebView2")))
        << describeJournal(journal);

    // the loader's own options object, read the way the runtime reads it, for a fixed-version folder
    EXPECT_TRUE(journalHas(journal, "runtimeType=1 "));
    EXPECT_TRUE(journalHas(journal, "options: qi=0x00000000 target=\"146.0.3856.49\" args=null language=null sso=0 "
                                    "qi-other=0x80004002 -> 0x00000000"))
        << describeJournal(journal);

    // settings, then registrations, then bounds, visibility and the start URL
    std::vector<std::string> order = SETTINGS_IN_ORDER;
    order.insert(order.end(), REGISTRATIONS_IN_ORDER.begin(), REGISTRATIONS_IN_ORDER.end());
    order.insert(order.end(), {"put_Bounds", "put_IsVisible 1", "Navigate"});
    EXPECT_TRUE(journalInOrder(journal, order));
    EXPECT_TRUE(journalHas(journal, "AddWebResourceRequestedFilter \"" + ORIGIN + "*\" 0 -> 0x00000000"))
        << describeJournal(journal);

    char bounds[64];
    snprintf(bounds, sizeof bounds, "put_Bounds {0,0,%ld,%ld}", result.window.client.right,
             result.window.client.bottom);
    EXPECT_TRUE(journalHas(journal, bounds)) << bounds << "\n" << describeJournal(journal);

    std::vector<std::string> navigations = journalLinesWith(journal, " Navigate ");
    ASSERT_EQ(navigations.size(), 1u) << describeJournal(journal);
    std::string script = scriptNameIn(navigations[0]);
    ASSERT_FALSE(script.empty()) << navigations[0];
    EXPECT_NE(navigations[0].find("Navigate \"" + ORIGIN + "index.html#apri=" + script + "\""), std::string::npos)
        << navigations[0];

    // the page and the script, byte for byte, with their exact headers
    std::string pageAnswer = answerLineFor(journal, ORIGIN + "index.html");
    ASSERT_FALSE(pageAnswer.empty()) << describeJournal(journal);
    EXPECT_NE(pageAnswer.find("status=200 reason=\"OK\" headers=\"" + std::string(PAGE_HEADERS) + "\""),
              std::string::npos)
        << pageAnswer;
    EXPECT_TRUE(host_.answerBody(answerBodyNumber(pageAnswer)) == embeddedPageOf(binPath(L"Schemora.exe")))
        << "the page is served as the executable carries it";

    std::string scriptAnswer = answerLineFor(journal, ORIGIN + script);
    ASSERT_FALSE(scriptAnswer.empty()) << describeJournal(journal);
    EXPECT_NE(scriptAnswer.find("status=200 reason=\"OK\" headers=\"" + std::string(SCRIPT_HEADERS) + "\""),
              std::string::npos)
        << scriptAnswer;
    EXPECT_EQ(host_.answerBody(answerBodyNumber(scriptAnswer)), handoffScriptFor(L"schema.er", SCHEMA));

    EXPECT_TRUE(journalInOrder(journal, {" Close", "end"}));
    EXPECT_TRUE(journalClean(journal));
}

TEST_F(HostMainPath, UnknownPathsAreAnsweredNotFoundWithAnEmptyBody) {
    std::string scenario =
        "request " + ORIGIN + "favicon.ico\n"
        "request " + ORIGIN + "Index.html POST\n"
        "request " + ORIGIN + "index.html?x=1 POST\n";
    HostRunResult result = host_.start(L"", scenario, [](const std::vector<std::string>& journal, HWND) {
        return journalHas(journal, "answer url=\"https://schemora.example/index.html?x=1\"") &&
               journalHas(journal, "event document-title-changed");
    });
    const std::vector<std::string>& journal = result.journal;
    EXPECT_EQ(result.run.exitCode, 0u);
    EXPECT_TRUE(result.browserLines.empty());

    for (const char* path : {"favicon.ico", "Index.html"}) {
        std::string answer = answerLineFor(journal, ORIGIN + path);
        ASSERT_FALSE(answer.empty()) << path << "\n" << describeJournal(journal);
        EXPECT_NE(answer.find("status=404 reason=\"Not Found\" headers=\"" + std::string(NOT_FOUND_HEADERS) + "\""),
                  std::string::npos)
            << answer;
        EXPECT_NE(answer.find("length=0"), std::string::npos) << answer;
    }
    // any method, any query: the page
    std::string posted = answerLineFor(journal, ORIGIN + "index.html?x=1");
    EXPECT_NE(posted.find("status=200"), std::string::npos) << posted;
    // without a file the start URL carries no hand-off
    EXPECT_TRUE(journalHas(journal, "Navigate \"" + ORIGIN + "index.html\"")) << describeJournal(journal);
    EXPECT_TRUE(journalClean(journal));
}

}  // namespace

namespace {

//--- failures once the window exists: the window goes, the fallback runs once

struct FailureCase {
    const char* name;
    const char* scenario;
    const char* played;  // the journal line (a pattern, * for any run) of the scripted failure
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

const FailureCase FAILURE_CASES[] = {
    {"EnvironmentFails", "environment fail\n", "event environment-completed null instance=1 hr=0x80004005"},
    {"EnvironmentNull", "environment null\n", "event environment-completed null instance=1 hr=0x00000000"},
    {"EnvironmentFailsAtOnce", "environment fail-at-once\n", "instance 1 create * -> 0x80004005"},
    {"ControllerFails", "controller fail\n", "event controller-completed null instance=1 hr=0x80004005"},
    {"ControllerNull", "controller null\n", "event controller-completed null instance=1 hr=0x00000000"},
    {"ControllerFailsAtOnce", "controller fail-at-once\n",
     "call environment#1 CreateCoreWebView2Controller * -> 0x80004005"},
    {"NoWebView", "webview none\n", "call controller#1 get_CoreWebView2 -> 0x00000000 null"},
    {"WebViewFails", "webview fail\n", "call controller#1 get_CoreWebView2 -> 0x80004005"},
    {"RequestHandlerRefused", "refuse add_WebResourceRequested\n",
     "call webview#1 add_WebResourceRequested * -> 0x80004005"},
    {"RequestFilterRefused", "refuse AddWebResourceRequestedFilter\n",
     "call webview#1 AddWebResourceRequestedFilter * -> 0x80004005"},
    {"NavigationStartingRefused", "refuse add_NavigationStarting\n",
     "call webview#1 add_NavigationStarting * -> 0x80004005"},
    {"NavigationCompletedRefused", "refuse add_NavigationCompleted\n",
     "call webview#1 add_NavigationCompleted * -> 0x80004005"},
    {"NewWindowRequestedRefused", "refuse add_NewWindowRequested\n",
     "call webview#1 add_NewWindowRequested * -> 0x80004005"},
    {"NavigateFails", "refuse Navigate\n", "call webview#1 Navigate * -> 0x80004005"},
    // a late or repeated completion once the host is closing keeps nothing and starts nothing
    {"RepeatedControllerAfterItsFailure", "controller fail\nrepeat-completions\n",
     "event controller-completed null instance=1 hr=0x80004005"},
    {"RepeatedEnvironmentAfterTheControllerFailedAtOnce", "controller fail-at-once\nrepeat-completions\n",
     "event environment-completed environment#2 instance=1 hr=0x00000000"},
};

class HostFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HostFailure, DestroysTheWindowAndFallsBackOnce) {
    HostRun host;
    HostRunResult result = host.start(L"", GetParam().scenario);
    const std::vector<std::string>& journal = result.journal;
    // The scenario was read and its failure played: a scenario the stand-in cannot read fails the
    // creation too, which would look the same from outside.
    EXPECT_FALSE(journalHas(journal, "scenario-error")) << describeJournal(journal);
    EXPECT_FALSE(matching(journal, GetParam().played).empty()) << GetParam().played << "\n" << describeJournal(journal);
    EXPECT_NE(result.window.handle, nullptr) << "the window appeared before the failure";
    EXPECT_EQ(result.browserLines.size(), 1u) << describeJournal(journal);
    EXPECT_EQ(result.run.exitCode, 0u) << "the fallback's status";
    EXPECT_TRUE(result.run.boxes.empty()) << describeBoxes(result.run);
    EXPECT_FALSE(journalHas(journal, "event web-resource-requested")) << "no page was loaded";
    EXPECT_TRUE(journalClean(journal));
    // a repeated completion is dropped: the host asks nothing of its object
    EXPECT_FALSE(journalHas(journal, "call controller#2")) << describeJournal(journal);
    EXPECT_FALSE(journalHas(journal, "call environment#2 CreateCoreWebView2Controller")) << describeJournal(journal);
}

INSTANTIATE_TEST_SUITE_P(Steps, HostFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

//--- what the host runs without

struct WithoutCase {
    const char* name;
    const char* scenario;
    std::vector<std::string> calls;    // made, in this order
    std::vector<std::string> notMade;  // never made
};

void PrintTo(const WithoutCase& c, std::ostream* out) {
    *out << c.name;
}

const WithoutCase WITHOUT_CASES[] = {
    {"LastFourRegistrationsRefused",
     "refuse add_DocumentTitleChanged\nrefuse add_ProcessFailed\nrefuse add_WebMessageReceived\n"
     "refuse add_PermissionRequested\n",
     {"add_DocumentTitleChanged", "add_ProcessFailed", "add_WebMessageReceived", "add_PermissionRequested",
      "put_Bounds", "Navigate"},
     {}},
    {"SettingsOfferedOnlyAtLevelOne", "settings max 1\n",
     {"put_AreDevToolsEnabled 0", "put_AreDefaultContextMenusEnabled 0", "put_IsStatusBarEnabled 0",
      "put_IsZoomControlEnabled 0", "put_AreHostObjectsAllowed 0", "Navigate"},
     {"put_AreBrowserAcceleratorKeysEnabled", "put_IsGeneralAutofillEnabled", "put_IsPasswordAutosaveEnabled",
      "put_IsPinchZoomEnabled", "put_IsSwipeNavigationEnabled"}},
    {"SettingsOfferedUpToLevelFour", "settings max 4\n",
     {"put_AreHostObjectsAllowed 0", "put_AreBrowserAcceleratorKeysEnabled 0", "put_IsGeneralAutofillEnabled 0",
      "put_IsPasswordAutosaveEnabled 0", "Navigate"},
     {"put_IsPinchZoomEnabled", "put_IsSwipeNavigationEnabled"}},
    {"NoSettingsObject", "settings none\n", {"get_Settings", "add_WebResourceRequested", "Navigate"},
     {"call settings#", "put_AreDevToolsEnabled"}},
    // Every completion comes twice: the second controller is dropped, the first keeps the page.
    {"RepeatedCompletions", "repeat-completions\n", {"call controller#1 AddRef", "Navigate"},
     {"call controller#2 AddRef", "call controller#3 AddRef"}},
    // A failure that follows the controller the host keeps is dropped like a second controller.
    {"RepeatedControllerFailsAfterTheFirst", "repeat-completions controller fail\n",
     {"call controller#1 AddRef", "Navigate", "event controller-completed null instance=1 hr=0x80004005"},
     {"call controller#2"}},
};

class HostWithout : public ::testing::TestWithParam<WithoutCase> {};

TEST_P(HostWithout, StillShowsThePage) {
    HostRun host;
    HostRunResult result = host.start(L"", GetParam().scenario, [](const std::vector<std::string>& journal, HWND) {
        return journalHas(journal, "end-event navigation-completed");
    });
    const std::vector<std::string>& journal = result.journal;
    EXPECT_TRUE(result.closedByTest) << describeJournal(journal);
    EXPECT_TRUE(result.browserLines.empty()) << "no fallback";
    EXPECT_EQ(result.run.exitCode, 0u);
    EXPECT_TRUE(journalInOrder(journal, GetParam().calls));
    for (const std::string& call : GetParam().notMade) {
        EXPECT_FALSE(journalHas(journal, call)) << call << "\n" << describeJournal(journal);
    }
    EXPECT_TRUE(journalClean(journal));
}

INSTANTIATE_TEST_SUITE_P(Engines, HostWithout, ::testing::ValuesIn(WITHOUT_CASES),
                         [](const ::testing::TestParamInfo<WithoutCase>& info) { return std::string(info.param.name); });

//--- failures before the window: no window, and the fallback

TEST(HostBeforeTheWindow, NoRuntimeShowsNoWindowAndFallsBack) {
    HostRun host;
    ChildEnv env = host.folders().env();  // no runtime folder named, none registered in the prefix
    RunResult run = runProgram(binPath(L"Schemora.exe"), L"", env);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
    EXPECT_EQ(browserLogLines(host.edge()).size(), 1u);
    EXPECT_FALSE(pathExists(host.journalPath())) << "the runtime never ran";
}

// The loader in RCDATA 102 lacks the environment entry point: the host stops before its window.
TEST(HostBeforeTheWindow, LoaderWithoutAnExportShowsNoWindowAndFallsBack) {
    HostRun host;
    std::string library;
    ASSERT_TRUE(readFile(binPath(L"msgbox-probe.dll"), &library));
    std::wstring exe = host.folders() / L"Schemora.exe";
    ASSERT_TRUE(copyWithRcData(binPath(L"Schemora.exe"), exe, 102, &library));
    bool windowSeen = false;
    RunResult run = runProgramPolling(exe, L"", host.env(), 60000, [&](DWORD processId) {
        HWND window = FindWindowW(L"Schemora.Finestra", nullptr);
        DWORD owner = 0;
        if (window != nullptr) GetWindowThreadProcessId(window, &owner);
        if (owner == processId) windowSeen = true;
    });
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(windowSeen);
    EXPECT_EQ(browserLogLines(host.edge()).size(), 1u);
    EXPECT_FALSE(pathExists(host.journalPath())) << "the runtime never ran";
}

//--- the window as Win32 shows it

// The icons are judged inside the host's own process by the harness's probe hook (handles of
// another process cannot be compared): the property says whether the class's large and small
// icons are the executable's icon group 1.
TEST(HostWindow, IsTheMaximisedSchemoraWindowWithTheApplicationIcon) {
    HostRun host;
    LONG style = 0;
    INT_PTR icons = 0;
    HostRunResult result = host.start(L"", "navigation manual\n+1500 close\n", [&](const std::vector<std::string>&, HWND window) {
        if (icons == 0) icons = (INT_PTR)GetPropW(window, L"SchemoraTest.HostIcons");
        if (style == 0) style = GetWindowLongW(window, GWL_STYLE);
        return false;
    });
    ASSERT_NE(result.window.handle, nullptr) << describeJournal(result.journal);
    EXPECT_EQ(result.window.className, L"Schemora.Finestra");
    EXPECT_EQ(result.window.firstTitle, L"Schemora") << "before the page's title comes";
    EXPECT_TRUE(result.window.maximized);
    // The environment is asked for before the window is shown, but the engine comes no sooner
    // than the window is on screen.
    EXPECT_TRUE(journalHas(result.journal, "controller-parent visible=1 maximised=1")) << describeJournal(result.journal);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    ASSERT_NE(icons, 0) << "the probe did not see the window activate";
    EXPECT_NE(icons & 2, 0) << "the class icon is icon group 1";
    EXPECT_NE(icons & 4, 0) << "the small icon is icon group 1 at the small size";
    EXPECT_EQ(result.run.exitCode, 0u);
    EXPECT_TRUE(result.browserLines.empty());
}

//--- the window's duties towards the engine, seen in the journal

std::string boundsCall(const RECT& client) {
    char text[64];
    snprintf(text, sizeof text, "put_Bounds {0,0,%ld,%ld}", client.right, client.bottom);
    return text;
}

// Once the page is shown, the test resizes the window, moves it, takes the foreground away and
// gives it back, and has the probe inside the host play a DPI change. Each step waits for the
// journal to show the engine's part before the next.
TEST(HostWindow, ResizeMoveFocusAndDpiChangeReachTheEngine) {
    HostRun host;
    HWND other = CreateWindowExW(0, L"STATIC", L"altra finestra", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    const RECT NO_RECT = {};
    RECT resized = {}, dpiClient = {}, dpiWindow = {};
    size_t moves = 0, focuses = 0;
    int step = 0;
    std::string stuckAt;
    HostRunResult result = host.start(L"", "", [&](const std::vector<std::string>& journal, HWND window) {
        switch (step) {
        case 0:
            if (!loaded(journal, window)) return false;
            SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            GetClientRect(window, &resized);
            step = 1;
            return false;
        case 1:
            if (!journalHas(journal, boundsCall(resized))) return false;
            moves = journalCount(journal, " NotifyParentWindowPositionChanged ");
            SetWindowPos(window, nullptr, 80, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            step = 2;
            return false;
        case 2:
            if (journalCount(journal, " NotifyParentWindowPositionChanged ") <= moves) return false;
            SetForegroundWindow(other);
            focuses = journalCount(journal, " MoveFocus 0 ");
            SetForegroundWindow(window);
            step = 3;
            return false;
        case 3:
            if (journalCount(journal, " MoveFocus 0 ") <= focuses) return false;
            PostMessageW(window, WM_SYSCOMMAND, msgbox::DPI_CHANGE_COMMAND, MAKELPARAM(700, 500));
            step = 4;
            return false;
        case 4:
            GetWindowRect(window, &dpiWindow);
            if (dpiWindow.right - dpiWindow.left != 700) return false;
            GetClientRect(window, &dpiClient);
            step = 5;
            return false;
        default:
            return journalHas(journal, boundsCall(dpiClient));
        }
    });
    DestroyWindow(other);
    const std::vector<std::string>& journal = result.journal;
    EXPECT_TRUE(result.closedByTest) << "stopped at step " << step << "\n" << describeJournal(journal);
    EXPECT_NE(memcmp(&resized, &NO_RECT, sizeof resized), 0);
    EXPECT_EQ(resized.right, 640 - (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER)) * 2)
        << "the client area of a 640-pixel window";
    EXPECT_EQ(dpiWindow.left, msgbox::DPI_CHANGE_LEFT);
    EXPECT_EQ(dpiWindow.top, msgbox::DPI_CHANGE_TOP);
    EXPECT_EQ(dpiWindow.right, msgbox::DPI_CHANGE_LEFT + 700);
    EXPECT_EQ(dpiWindow.bottom, msgbox::DPI_CHANGE_TOP + 500);
    EXPECT_TRUE(result.browserLines.empty());
    EXPECT_TRUE(journalClean(journal));
}

//--- the keyboard focus follows the foreground

TEST(HostFocus, MovesIntoTheWebViewOnlyWhenTheWindowIsInTheForeground) {
    // In the foreground: the controller arrives and takes the focus.
    {
        HostRun host;
        HostRunResult result = host.start(L"", "", loaded);
        EXPECT_TRUE(journalInOrder(result.journal, {"Navigate", "MoveFocus 0"}));
    }
    // Another window takes the foreground before the controller arrives: the focus stays there.
    {
        HostRun host;
        HWND other = CreateWindowExW(0, L"STATIC", L"altra finestra", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        HostRunResult result = host.start(L"", "delay-completions 600\n", loaded, [&](HWND hostWindow) {
            // The host's own activation may still be on its way when its window first shows: let
            // it land, then take the foreground, and make sure it was taken, all within the
            // controller's delay.
            for (int i = 0; i < 50 && GetForegroundWindow() != hostWindow; i++) Sleep(5);
            for (int i = 0; i < 50 && GetForegroundWindow() != other; i++) {
                SetForegroundWindow(other);
                Sleep(5);
            }
            EXPECT_EQ(GetForegroundWindow(), other) << "the test's window could not take the foreground";
        });
        DestroyWindow(other);
        EXPECT_TRUE(journalHas(result.journal, "Navigate")) << describeJournal(result.journal);
        EXPECT_FALSE(journalInOrder(result.journal, {"Navigate", "call controller#1 MoveFocus"}))
            << "the focus was taken from the window in the foreground";
    }
}

//--- a fault inside an engine callback: the crash guard

TEST(HostCrashGuard, FaultInsideAnEngineCallbackRunsTheFallbackOnce) {
    HostRun host;
    HostRunResult result = host.start(L"", "+300 fault\n");
    EXPECT_EQ(result.run.exitCode, (DWORD)EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(result.browserLines.size(), 1u);
    EXPECT_TRUE(journalHas(result.journal, "event fault")) << describeJournal(result.journal);
}

}  // namespace
