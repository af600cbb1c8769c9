// The navigation guard end to end: links the page or the user follows, new-window requests, the
// page's web messages, permission requests and the window's title, played by the stand-in
// runtime after the page has loaded. Outside links reach a link double registered as the shell's
// handler for https, http and mailto.
#include "host_support.h"

#include <gtest/gtest.h>

namespace {

const std::string ORIGIN = "https://schemora.example/";

std::string longLink(const std::string& start, size_t length) {
    return start + std::string(length - start.size(), 'a');
}

// One event and what must come of it. An empty opened list is a check too: the handler's log must
// then have no lines.
struct LinkCase {
    const char* name;
    std::string events;                // one scenario line, played once the page has loaded
    std::vector<std::string> opened;   // the links the system is asked to open, in order
    // When this is empty, the test also requires that no navigation was cancelled.
    std::vector<std::string> journal;  // texts the journal must hold
};

// Found by gtest through the argument's type, so it must stay in the same namespace as LinkCase. A
// failure then prints the case's name.
void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

// The two sides of the length bound: 4000 is still opened, 4001 is not. These strings and ORIGIN
// must be defined above LINK_CASES, which copies them while globals are initialised in order of
// definition.
const std::string LINK_4000 = longLink("https://example.com/", 4000);
const std::string LINK_4001 = longLink("https://example.com/", 4001);

// A navigation out of the origin is cancelled whoever started it, but only a user's link with an
// accepted scheme is then opened. The origin is compared without regard to case and as a whole
// host, so schemora.example.com is outside. A new window is handled in each case here, and a
// user's one goes to the system even when it points at the origin. A message needs three things
// together: the string form, the apri: prefix in either case, and the page's origin as its source.
const LinkCase LINK_CASES[] = {
    {"UserLinkIsCancelledAndOpened", "navigation-starting https://example.com/percorso?q=1&r=2 user",
     {"https://example.com/percorso?q=1&r=2"}, {"put_Cancel 1"}},
    {"ScriptNavigationIsCancelledAndOpensNothing", "navigation-starting https://example.com/ script", {},
     {"put_Cancel 1"}},
    {"UserMailLinkIsOpened", "navigation-starting mailto:studente@example.com user", {"mailto:studente@example.com"},
     {"put_Cancel 1"}},
    {"UserFileLinkOpensNothing", "navigation-starting file:///C:/Windows/win.ini user", {}, {"put_Cancel 1"}},
    {"LinkOf4000UnitsIsOpened", "navigation-starting " + LINK_4000 + " user", {LINK_4000}, {"put_Cancel 1"}},
    {"LinkOf4001UnitsIsNot", "navigation-starting " + LINK_4001 + " user", {}, {"put_Cancel 1"}},
    {"OriginInCapitalsProceeds", "navigation-starting HTTPS://SCHEMORA.EXAMPLE/index.html user", {}, {}},
    {"HostThatOnlyBeginsWithTheVirtualHostIsOutside",
     "navigation-starting https://schemora.example.com/ user", {"https://schemora.example.com/"}, {"put_Cancel 1"}},
    {"UserNewWindowIsHandledAndOpened", "new-window https://example.com/nuova user", {"https://example.com/nuova"},
     {"put_Handled 1"}},
    {"ScriptNewWindowIsHandledAndOpensNothing", "new-window https://example.com/ script", {}, {"put_Handled 1"}},
    {"UserNewWindowOntoTheOriginGoesToTheSystem", "new-window " + ORIGIN + "index.html user",
     {ORIGIN + "index.html"}, {"put_Handled 1"}},
    {"MessageOpensItsLink", "message string apri:https://example.com/guida from " + ORIGIN + "index.html",
     {"https://example.com/guida"}, {}},
    {"MessagePrefixInCapitals", "message string APRI:https://example.com/X from " + ORIGIN + "index.html",
     {"https://example.com/X"}, {}},
    {"JsonMessageOpensNothing", "message json {\"apri\":\"https://example.com/\"} from " + ORIGIN + "index.html", {},
     {}},
    {"MessageWithFileLinkOpensNothing", "message string apri:file:///C:/Windows/win.ini from " + ORIGIN + "index.html",
     {}, {}},
    {"MessageWithoutPrefixOpensNothing", "message string https://example.com/ from " + ORIGIN + "index.html", {}, {}},
    {"MessageFromAnotherSourceOpensNothing",
     "message string apri:https://example.com/ from https://example.com/pagina", {}, {}},
};

// Registers a double as the system's link handler, so that a link the program opens ends up as a
// line in the double's log.
class HostLinks : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        // Comes before anything is registered. A skip in SetUp also keeps the test body from
        // running.
        if (!sandbox_.whyNot().empty()) GTEST_SKIP() << utf8(sandbox_.whyNot());
        linkDouble_ = host_.folders() / L"link-handler\\links.exe";
        ASSERT_TRUE(placeBrowserDouble(linkDouble_));
        ASSERT_TRUE(sandbox_.registerHandler(linkDouble_));
    }

    // Declared before sandbox_ and so destroyed after it: the folder that holds the double
    // outlives the sandbox that registered it.
    HostRun host_;
    LinkHandlerSandbox sandbox_;
    std::wstring linkDouble_;
};

// Wine 8's ShellExecuteW overflows its stack on a web link of more than about 950 characters
// (measured with a program that does nothing else), so there the longest links cannot reach a
// handler; the bound itself is checked at the unit level too.
const size_t LONGEST_LINK_WINE_OPENS = 950;

TEST_P(HostLinks, OnlyAcceptedLinksReachTheSystem) {
    // Looks at the links expected to open, not at the event. Under Wine the 4000-character case is
    // therefore skipped, while the 4001-character one still runs, because its link must never
    // reach ShellExecuteW.
    for (const std::string& link : GetParam().opened) {
        if (runningUnderWine() && link.size() > LONGEST_LINK_WINE_OPENS) {
            GTEST_SKIP() << "Wine's ShellExecuteW cannot open a link of " << link.size() << " characters";
        }
    }
    // The close line ends the run. It comes after the event, so that the event is played while the
    // window is still open.
    std::string scenario = "+300 " + GetParam().events + "\n+500 close\n";
    HostRunResult result = host_.start(L"", scenario);
    EXPECT_TRUE(result.browserLines.empty()) << "no fallback";
    EXPECT_EQ(result.run.exitCode, 0u);

    std::vector<std::string> expected;
    // One log line for each link, with handler and link both in quotes. The whole lists are
    // compared, so an extra link, a repeated one or a different order fails.
    for (const std::string& link : GetParam().opened) expected.push_back("\"" + utf8(linkDouble_) + "\" \"" + link + "\"");
    EXPECT_EQ(browserLogLines(linkDouble_), expected);
    for (const std::string& text : GetParam().journal) {
        EXPECT_TRUE(journalHas(result.journal, text)) << text << "\n" << describeJournal(result.journal);
    }
    // Without this, OriginInCapitalsProceeds would pass even if the navigation were cancelled,
    // since nothing is opened in either case.
    if (GetParam().journal.empty()) {
        EXPECT_FALSE(journalHas(result.journal, "put_Cancel 1")) << describeJournal(result.journal);
    }
    EXPECT_TRUE(journalClean(result.journal));
}

INSTANTIATE_TEST_SUITE_P(Events, HostLinks, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

//--- permissions and the title

struct PermissionCase {
    const char* name;
    std::string event;
    bool allowed;
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
    *out << c.name;
}

// Both the kind and the origin must match: kind 7 is allowed from the origin in any case of
// letters but not from another site, and kinds 2 and 6 are not allowed even from the origin.
const PermissionCase PERMISSION_CASES[] = {
    {"DownloadsFromTheOrigin", "permission 7 " + ORIGIN + "index.html", true},
    {"DownloadsFromTheOriginInCapitals", "permission 7 HTTPS://SCHEMORA.EXAMPLE/", true},
    {"DownloadsFromElsewhere", "permission 7 https://example.com/", false},
    {"CameraFromTheOrigin", "permission 2 " + ORIGIN + "index.html", false},
    {"ClipboardFromTheOrigin", "permission 6 " + ORIGIN + "index.html", false},
};

class HostPermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(HostPermissions, OnlySeveralDownloadsFromTheOriginAreAllowed) {
    HostRun host;
    HostRunResult result = host.start(L"", "+300 " + GetParam().event + "\n+300 close\n");
    EXPECT_EQ(result.run.exitCode, 0u);
    // Proves that the request was really played. Otherwise the cases that are not allowed would
    // pass simply because nothing happened.
    EXPECT_TRUE(journalHas(result.journal, "event permission")) << describeJournal(result.journal);
    EXPECT_EQ(journalHas(result.journal, "put_State 1"), GetParam().allowed) << describeJournal(result.journal);
    // Not allowed does not mean denied: the program must set no state at all, so any put_State
    // entry fails, whatever its value.
    if (!GetParam().allowed) EXPECT_FALSE(journalHas(result.journal, "put_State")) << "left to the engine";
    EXPECT_TRUE(journalClean(result.journal));
}

INSTANTIATE_TEST_SUITE_P(Requests, HostPermissions, ::testing::ValuesIn(PERMISSION_CASES),
                         [](const ::testing::TestParamInfo<PermissionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostTitle, FollowsThePageAndIgnoresAnEmptyTitle) {
    HostRun host;
    std::wstring seenAfterFirst;
    // The second title line has nothing after its space, which makes the title empty. The first is
    // written as UTF-8 bytes and must reach the window as UTF-16: c3 a0 becomes U+00E0 and e2 80
    // 94 becomes U+2014.
    HostRunResult result = host.start(
        L"", "+300 title Schema universit\xc3\xa0 \xe2\x80\x94 Schemora\n+300 title \n+300 close\n");
    EXPECT_EQ(result.run.exitCode, 0u);
    // The window has the program's own name as its title before the page supplies one.
    EXPECT_EQ(result.window.firstTitle, L"Schemora");
    EXPECT_EQ(result.window.lastTitle, L"Schema universit\u00e0 \u2014 Schemora")
        << "an empty title leaves the window's title as it was";
    EXPECT_TRUE(journalClean(result.journal));
}

}  // namespace
