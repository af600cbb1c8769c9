// The embedded host end to end: the real Schemora.exe with its own loader and the build's
// stand-in runtime, which plays a scenario and journals every call the host makes. Each run has
// its own folders and an Edge double that records a fallback.
#include "fallback_support.h"
#include "host_support.h"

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
