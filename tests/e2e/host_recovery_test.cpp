// Engine failures end to end: a first load that fails or never comes, lost render and browser
// processes before and after the load, the restart limit, and messages that arrive once the host
// is closing. The stand-in runtime plays each row; the Edge double records the fallback.
#include "host_support.h"

#include <gtest/gtest.h>

namespace {

struct RecoveryCase {
    const char* name;
    std::string scenario;
    int fallbacks;          // starts of the Edge double: 0 or 1
    int instances;          // engine instances created: 1 + restarts
    int reloads;            // Reload calls
};

void PrintTo(const RecoveryCase& c, std::ostream* out) {
    *out << c.name;
}

// "navigation manual": the runtime loads nothing by itself; only the scenario's events play.
const RecoveryCase RECOVERY_CASES[] = {
    {"LoadedThenClosed", "+300 close\n", 0, 1, 0},
    {"CancelledFirstNavigationKeepsWaiting",
     "navigation manual\nnavigation-completed error 14\n+300 navigation-completed success\n+300 close\n", 0, 1, 0},
    {"FailedFirstNavigationFallsBack", "navigation manual\nnavigation-completed error 6\n", 1, 1, 0},
    {"FailureWithUnknownStatusFallsBack", "navigation manual\nnavigation-completed error 0\n", 1, 1, 0},
    {"FailureAfterTheLoadChangesNothing", "+300 navigation-completed error 6\n+300 close\n", 0, 1, 0},
    {"BrowserExitBeforeTheLoadFallsBack", "navigation manual\nprocess-failed 0\n", 1, 1, 0},
    {"RenderExitBeforeTheLoadFallsBack", "navigation manual\nprocess-failed 1\n", 1, 1, 0},
    {"RenderExitAfterTheLoadReloadsEveryTime",
     "+300 process-failed 1\n+300 process-failed 1\n+300 process-failed 1\n+300 close\n", 0, 1, 3},
    {"OtherFailureKindsChangeNothing",
     "+300 process-failed 2 ; process-failed 3 ; process-failed 4 ; process-failed 6 ; process-failed 9\n+300 close\n",
     0, 1, 0},
    {"OtherFailureKindsBeforeTheLoadChangeNothing",
     "navigation manual\nprocess-failed 2 ; process-failed 3\n+300 navigation-completed success\n+300 close\n", 0, 1,
     0},
    {"BrowserExitAfterTheLoadRestartsTwiceThenFallsBack",
     "[instance 1]\n+300 process-failed 0\n[instance 2]\n+300 process-failed 0\n[instance 3]\n+300 process-failed 0\n", 1,
     3, 0},
    {"RestartedEngineThatLoadsAndIsClosed", "[instance 1]\n+300 process-failed 0\n[instance 2]\n+300 close\n", 0, 2, 0},
    {"BrowserExitWhileARestartedEngineLoadsFallsBack",
     "[instance 1]\n+300 process-failed 0\n[instance 2]\nnavigation manual\n+100 process-failed 0\n", 1, 2, 0},
    {"FailedRestartFallsBack", "[instance 1]\n+300 process-failed 0\n[instance 2]\nenvironment fail-at-once\n", 1, 2, 0},
    // One lost browser process, reported twice (or with its renderer) in one dispatch, costs one
    // restart: the restart asked for absorbs the next report of the engine it replaces, and the
    // engine is not reloaded first. The instances past the first take the common line, a close.
    {"BrowserExitReportedTwiceRestartsOnce", "+600 close\n[instance 1]\n+300 process-failed 0 ; process-failed 0\n", 0,
     2, 0},
    {"RenderExitThenBrowserExitRestartsOnce", "+600 close\n[instance 1]\n+300 process-failed 1 ; process-failed 0\n", 0,
     2, 0},
    {"BrowserExitThenRenderExitRestartsOnce", "+600 close\n[instance 1]\n+300 process-failed 0 ; process-failed 1\n", 0,
     2, 0},
    {"BrowserExitReportedTwiceAndAFailedRestartFallBackOnce",
     "[instance 1]\n+300 process-failed 0 ; process-failed 0\n[instance 2]\nenvironment fail-at-once\n", 1, 2, 0},
    // The user closes the window while a restarted engine starts: its environment completion,
    // already queued behind the close, keeps nothing and starts nothing, and no fallback runs.
    {"UserCloseWhileARestartedEngineStarts", "[instance 1]\n+300 process-failed 0 ; close\n", 0, 2, 0},
    // The same at the first start, with the controller's completion queued behind the close.
    {"UserCloseBeforeTheControllerArrives", "close-before-controller\n", 0, 1, 0},
    // A reload queued just before the last allowed restart is spent finds the host closing.
    {"ReloadMessageAfterClosingDoesNothing",
     "[instance 1]\n+300 process-failed 0\n[instance 2]\n+300 process-failed 0\n[instance 3]\n"
     "+300 process-failed 1 ; process-failed 0\n",
     1, 3, 0},
    // Two failures in a row close the host once, and the fallback runs once.
    {"TwoFailuresInARowFallBackOnce", "navigation manual\nnavigation-completed error 6 ; process-failed 0\n", 1, 1, 0},
};

class HostRecovery : public ::testing::TestWithParam<RecoveryCase> {
protected:
};

TEST_P(HostRecovery, RepairsOrFallsBack) {
    HostRun host;
    HostRunResult result = host.start(L"", GetParam().scenario);
    const std::vector<std::string>& journal = result.journal;
    EXPECT_EQ(result.run.exitCode, 0u) << describeBoxes(result.run);
    EXPECT_EQ(result.browserLines.size(), (size_t)GetParam().fallbacks) << describeJournal(journal);
    EXPECT_EQ(journalCount(journal, " create checkRunningInstance="), (size_t)GetParam().instances) << describeJournal(journal);
    EXPECT_EQ(journalCount(journal, " Reload "), (size_t)GetParam().reloads) << describeJournal(journal);
    EXPECT_TRUE(journalClean(journal));
}

INSTANTIATE_TEST_SUITE_P(Rows, HostRecovery, ::testing::ValuesIn(RECOVERY_CASES),
                         [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

// A restarted engine gets the same settings, registrations and start URL, and is served the
// same hand-off script.
TEST(HostRestart, RestartedEngineIsSetUpAgainAndServedTheSameScript) {
    HostRun host;
    std::wstring schema = host.folders() / L"schema.er";
    ASSERT_TRUE(writeFile(schema, "{\"formato\":\"schemora-er\"}"));
    HostRunResult result = host.start(quoteArg(schema), "[instance 1]\n+300 process-failed 0\n",
                                      [](const std::vector<std::string>& journal, HWND) {
                                          return journalCount(journal, "event document-title-changed args") >= 2;
                                      });
    const std::vector<std::string>& journal = result.journal;
    EXPECT_TRUE(result.closedByTest) << describeJournal(journal);
    EXPECT_TRUE(result.browserLines.empty());
    std::vector<std::string> navigations = journalLinesWith(journal, " Navigate ");
    ASSERT_EQ(navigations.size(), 2u) << describeJournal(journal);
    std::string first = navigations[0].substr(navigations[0].find(" Navigate "));
    std::string second = navigations[1].substr(navigations[1].find(" Navigate "));
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("#apri=apri-"), std::string::npos) << first;
    for (const char* call : {"put_AreDevToolsEnabled 0", "put_IsSwipeNavigationEnabled 0", "add_WebResourceRequested",
                             "AddWebResourceRequestedFilter", "add_PermissionRequested", "put_IsVisible 1"}) {
        EXPECT_EQ(journalCount(journal, call), 2u) << call;
    }
    std::vector<std::string> scripts;
    for (const std::string& line : journalLinesWith(journal, "text/javascript")) {
        if (line.rfind("answer ", 0) == 0) scripts.push_back(line);
    }
    ASSERT_EQ(scripts.size(), 2u) << describeJournal(journal);
    EXPECT_EQ(scripts[0].substr(0, scripts[0].find(" body=")), scripts[1].substr(0, scripts[1].find(" body=")));
    std::string firstBody = host.answerBody(answerBodyNumber(scripts[0]));
    EXPECT_NE(firstBody.find("erFileEsterno("), std::string::npos) << firstBody;
    EXPECT_EQ(host.answerBody(answerBodyNumber(scripts[1])), firstBody) << "the same script both times";
    EXPECT_TRUE(journalClean(journal));
}

// A WM_TIMER of the watchdog after the load, and one of any other id, change nothing.
TEST(HostWatchdogTick, AfterTheLoadChangesNothing) {
    HostRun host;
    int step = 0;
    HostRunResult result = host.start(L"", "", [&](const std::vector<std::string>& journal, HWND window) {
        if (!journalHas(journal, "event document-title-changed")) return false;
        if (step == 0) {
            PostMessageW(window, WM_TIMER, 1, 0);
            PostMessageW(window, WM_TIMER, 7, 0);
        }
        return ++step > 10;
    });
    EXPECT_TRUE(result.closedByTest);
    EXPECT_TRUE(result.browserLines.empty());
    EXPECT_EQ(result.run.exitCode, 0u);
}

// The two waits of 30 seconds: a page that never loads, after the first start and after a
// restart. They run in a prefix of their own, beside the rest of the suite.
class HostWatchdog : public ::testing::TestWithParam<const char*> {};

TEST_P(HostWatchdog, PageThatNeverLoadsFallsBackAfter30Seconds) {
    HostRun host;
    ULONGLONG started = GetTickCount64();
    HostRunResult result = host.start(L"", GetParam());
    ULONGLONG elapsed = GetTickCount64() - started;
    EXPECT_EQ(result.browserLines.size(), 1u) << describeJournal(result.journal);
    EXPECT_EQ(result.run.exitCode, 0u);
    EXPECT_GE(elapsed, 29500u);
    EXPECT_LT(elapsed, 50000u);
    EXPECT_TRUE(journalClean(result.journal));
}

INSTANTIATE_TEST_SUITE_P(Starts, HostWatchdog,
                         ::testing::Values("navigation manual\n",
                                           "[instance 1]\n+300 process-failed 0\n[instance 2]\nnavigation manual\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "FirstStart" : "AfterARestart");
                         });

}  // namespace
