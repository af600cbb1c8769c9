// The stand-in runtime, loaded in process and driven as Schemora's host drives the engine: the
// plain engine's whole session, then one case per group of scenario directives. Each case runs
// in a process of its own (as ctest runs them), since the library keeps its engine instances,
// its journal and its malloc spy for the whole process.
#include "host_double.h"

#include "harness.h"
#include "journal_reading.h"
#include "system_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

const std::wstring PAGE_URL = L"https://schemora.example/editor.html";
// PAGE holds no script element, so the engine takes this name from the fragment of the address
// navigated to: editor.html#apri=apri-0001.js gives a request for editor.html, without the
// fragment, and then one for apri-0001.js.
const std::wstring SCRIPT_URL = L"https://schemora.example/apri-0001.js";
// The upper-case tag, the line break and the doubled and trailing blanks are deliberate input. The
// engine has to find the title whatever the case of the tag and trim and collapse its white space,
// so the tests expect "Editor \xc2\xb7 prova" with single blanks.
const std::string PAGE =
    "<!doctype html><html><head><TITLE>\n  Editor \xc2\xb7  prova </title></head><body></body></html>";
// The length is given because the text holds a zero byte, where construction from a plain pointer
// would stop. The 33 bytes are the 32 written here and the literal's own terminating zero; the
// journal is expected to say length=33, so a change to the text needs both numbers changed.
const std::string SCRIPT = std::string("window.erInAttesa = [\"\xc3\xa8\"];\r\n\0\x01\xff", 33);

// Gives each test a loaded library, a scratch directory for journal and scenario, and a host that
// has not created anything yet. A test adjusts host_ or calls useScenario first, then runUntil,
// which creates the engine instance, and reads the journal through finish. Settings made after the
// creation may come too late for the events they are meant to influence.
class StandinRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), nullptr)
            << "the library is loaded already: each case needs a process of its own";
        // The journal's place is set before the library is loaded, and an inherited scenario is
        // removed so that a test without useScenario gets the plain engine.
        setEnv(L"SCHEMORA_STANDIN_JOURNAL", journalPath());
        unsetEnv(L"SCHEMORA_STANDIN_SCENARIO");
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialized on this
        // thread with the same model.
        ASSERT_TRUE(SUCCEEDED(com));
        host_.site[PAGE_URL] = Served{200, L"OK", L"Content-Type: text/html; charset=utf-8", PAGE};
        host_.site[SCRIPT_URL] =
            Served{200, L"OK", L"Content-Type: text/javascript\r\nCache-Control: no-store", SCRIPT};
        ASSERT_TRUE(host_.load()) << utf8(standinRuntimePath());
    }

    std::wstring journalPath() const { return dir_ / L"journal.txt"; }

    // Must run before the creation of the instance it is meant for. The library is loaded by then,
    // which is why the variable can still be set here. A failed ASSERT leaves only this helper,
    // not the calling test; the same holds for runUntil.
    void useScenario(const std::string& text) {
        ASSERT_TRUE(writeFile(dir_ / L"scenario.txt", text));
        setEnv(L"SCHEMORA_STANDIN_SCENARIO", dir_ / L"scenario.txt");
    }

    // Runs until the host saw a line starting with `last`.
    void runUntil(const std::string& last, DWORD timeoutMs = 5000) {
        // Each call creates one more engine instance. A test that only wants to wait for a further
        // line must call pumpUntil itself.
        ASSERT_EQ(host_.create(), S_OK);
        ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine(last); }, timeoutMs))
            << "the host never saw: " << last << "\nit saw:" << listed(host_.seen);
    }

    // Shuts the host down as on window destruction; the journal with its end lines.
    std::vector<std::string> finish() {
        host_.shutDown();
        // Leaves time for messages still queued at shutdown to be dispatched, so that what happens
        // after Close is journaled ahead of the summary.
        host_.pumpFor(100);
        host_.writeSummary();
        return linesOf(readFileOr(journalPath()));
    }

    // The checks shared by the sessions in which the host gives everything back. Tests that keep a
    // reference or a string, or call a slot they should not, have to leave this out, since their
    // journals hold such lines on purpose.
    void expectClean(const std::vector<std::string>& journal) {
        // Guards back(), which is undefined on an empty vector, for instance when the journal
        // could not be read.
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), "end");
        std::vector<std::string> refs = matching(journal, "refs *");
        for (const std::string& line : refs)
            EXPECT_TRUE(matches("refs * 0", line)) << line;
        EXPECT_EQ(matching(journal, "unfreed *"), std::vector<std::string>());
        EXPECT_EQ(matching(journal, "*unexpected*"), std::vector<std::string>());
        // The one reference left on a handler is the host's own. A higher count is a reference the
        // runtime took and did not release, a lower one a release too many.
        for (long references : host_.handlerReferences())
            EXPECT_EQ(references, 1);
        EXPECT_FALSE(host_.reentered) << "a handler ran inside a call of the host";
    }

    // Members are destroyed in reverse order, so the host goes first, then the directory that
    // holds its journal, and the saved environment last. Keep host_ the last of the three.
    SavedEnvironment saved_{L"SCHEMORA_STANDIN_JOURNAL", L"SCHEMORA_STANDIN_SCENARIO"};
    ScratchDir dir_{L"runtime"};
    HostDouble host_;
};

//--- the plain engine

TEST_F(StandinRuntime, PlainEngineServesThePageAndItsScriptThenTakesTheTitle) {
    runUntil("title");
    // The script is requested before the navigation completes, and the title comes only after the
    // completion. Other tests rely on this order when they pump on after navigation-completed to
    // show that no title follows.
    EXPECT_TRUE(inOrder(host_.seen,
                        {"environment 0x00000000 object", "CreateCoreWebView2Controller 0x00000000",
                         "controller 0x00000000 object", "get_CoreWebView2 0x00000000 object", "registered 0x00000000",
                         "Navigate 0x00000000", "navigation-starting " + utf8(host_.startUrl) + " user=0",
                         "request " + utf8(PAGE_URL), "request " + utf8(SCRIPT_URL),
                         "navigation-completed success=1 status=0", "title 0x00000000 Editor \xc2\xb7 prova"}))
        << listed(host_.seen);
    // The expected journal is a sequence with gaps, not a full copy: tokens go from 2 straight to
    // 8, for the registrations between them are not listed. The settings object likewise shows
    // references 2, 1, 2 and then 0, with one release in between left out. A new journal line
    // therefore does not break the test unless it changes the order of those named.
    std::vector<std::string> journal = finish();
    // Bodies are saved beside the journal and numbered in the order of the answers, so the page is
    // body1 and the script body2.
    std::string body1 = utf8(journalPath()) + ".body1";
    std::string body2 = utf8(journalPath()) + ".body2";
    EXPECT_TRUE(inOrder(
        journal,
        {"process *",
         "malloc-spy -> 0x00000000",
         "instance 1 create checkRunningInstance=1 runtimeType=1 userDataFolder=\"C:\\\\dati\\\\Schemora\" options: "
         "qi=0x00000000 target=\"146.0.3856.49\" args=null language=null sso=0 qi-other=0x80004002 -> 0x00000000",
         "event environment-completed environment#1 instance=1 hr=0x00000000",
         "call environment#1 AddRef -> 1",
         "call environment#1 CreateCoreWebView2Controller parent=0x* handler=0x* -> 0x00000000",
         "end-event environment-completed -> 0x00000000",
         "event controller-completed controller#1 instance=1 hr=0x00000000",
         "call controller#1 AddRef -> 1",
         "call controller#1 get_CoreWebView2 -> 0x00000000 webview#1",
         "call webview#1 get_Settings -> 0x00000000 settings#1",
         "call settings#1 put_IsStatusBarEnabled 0 -> 0x00000000",
         "call settings#1 put_IsZoomControlEnabled 0 -> 0x00000000",
         "call settings#1 QueryInterface ICoreWebView2Settings3 -> 0x00000000 refs=2",
         "call settings#1 put_AreBrowserAcceleratorKeysEnabled 0 -> 0x00000000",
         "call settings#1 Release -> 1",
         "call settings#1 QueryInterface ICoreWebView2Settings6 -> 0x00000000 refs=2",
         "call settings#1 put_IsSwipeNavigationEnabled 0 -> 0x00000000",
         "call settings#1 Release -> 0",
         "call webview#1 add_WebResourceRequested handler=0x* -> 0x00000000 token=1",
         "call webview#1 AddWebResourceRequestedFilter \"https://schemora.example/*\" 0 -> 0x00000000",
         "call webview#1 add_NavigationStarting handler=0x* -> 0x00000000 token=2",
         "call webview#1 add_PermissionRequested handler=0x* -> 0x00000000 token=8",
         "call controller#1 put_Bounds {0,0,800,600} -> 0x00000000",
         "call controller#1 put_IsVisible 1 -> 0x00000000",
         "call webview#1 Navigate \"https://schemora.example/editor.html#apri=apri-0001.js\" -> 0x00000000",
         "end-event controller-completed -> 0x00000000",
         "event navigation-starting args#1 url=\"https://schemora.example/editor.html#apri=apri-0001.js\" user=0",
         "call args#1 get_Uri -> 0x00000000 \"https://schemora.example/editor.html#apri=apri-0001.js\"",
         "end-event navigation-starting -> 0x00000000 cancel=0",
         "event web-resource-requested args#2 request#1 url=\"https://schemora.example/editor.html\" method=\"GET\" "
         "context=1",
         "call args#2 get_Request -> 0x00000000 request#1",
         "call request#1 get_Uri -> 0x00000000 \"https://schemora.example/editor.html\"",
         "call request#1 Release -> 0",
         "call environment#1 CreateWebResourceResponse content=0x* status=200 reason=\"OK\" headers=\"Content-Type: "
         "text/html; charset=utf-8\" -> 0x00000000 response#1",
         "call args#2 put_Response response#1 -> 0x00000000",
         "answer url=\"https://schemora.example/editor.html\" status=200 reason=\"OK\" headers=\"Content-Type: "
         "text/html; charset=utf-8\" body=" +
             body1 + " length=" + std::to_string(PAGE.size()),
         "call response#1 Release -> 0",
         "end-event web-resource-requested -> 0x00000000",
         "event web-resource-requested args#3 request#2 url=\"https://schemora.example/apri-0001.js\" method=\"GET\" "
         "context=6",
         "answer url=\"https://schemora.example/apri-0001.js\" status=200 reason=\"OK\" headers=\"Content-Type: "
         "text/javascript\\r\\nCache-Control: no-store\" body=" +
             body2 + " length=33",
         "event navigation-completed args#4 success=1 status=0",
         "call args#4 get_IsSuccess -> 0x00000000 1",
         "call args#4 get_WebErrorStatus -> 0x00000000 0",
         "event document-title-changed args#5 title=\"Editor \xc2\xb7 prova\"",
         "call webview#1 get_DocumentTitle -> 0x00000000 \"Editor \xc2\xb7 prova\"",
         "call controller#1 Close -> 0x00000000",
         "call controller#1 Release -> 0",
         "call webview#1 Release -> 0",
         "call environment#1 Release -> 0",
         "refs environment#1 0",
         "refs controller#1 0",
         "refs webview#1 0",
         "refs settings#1 0",
         "end"}));
    EXPECT_EQ(readFileOr(wide(body1)), PAGE);
    // The comparison covers every byte, with the zero, 0x01 and 0xff of SCRIPT, which shows that
    // the body passed through as binary data and not as text.
    EXPECT_EQ(readFileOr(wide(body2)), SCRIPT);
    expectClean(journal);
}

TEST_F(StandinRuntime, StringTheHostKeepsIsListedAsUnfreed) {
    // The host now omits freeing the string it got from get_DocumentTitle. The plain session has
    // one title event, so exactly one block must be reported; the first check excludes further
    // blocks and the second identifies this one.
    host_.freeTitles = false;
    runUntil("title");
    std::vector<std::string> journal = finish();
    EXPECT_EQ(matching(journal, "unfreed *").size(), 1u) << listed(journal);
    EXPECT_EQ(matching(journal, "unfreed 0x* \"Editor \xc2\xb7 prova\"").size(), 1u);
}

TEST_F(StandinRuntime, ReferenceTheHostKeepsIsCounted) {
    // Only the web view's reference is kept, so its count must end at 1 while the environment and
    // the controller still reach 0. The size check shows that no other object has a count of 1.
    host_.releaseWebView = false;
    runUntil("title");
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"refs environment#1 0", "refs controller#1 0", "refs webview#1 1", "end"}));
    EXPECT_EQ(matching(journal, "refs * 1").size(), 1u) << listed(journal);
}

TEST_F(StandinRuntime, NavigationNobodyAnswersFailsAsAnUnresolvedHost) {
    // With no entry for the page the host leaves the request without a response. The engine then
    // journals it as unanswered and ends the navigation with web error status 13, host name not
    // resolved.
    host_.site.clear();
    runUntil("navigation-completed");
    EXPECT_TRUE(inOrder(host_.seen, {"request " + utf8(PAGE_URL), "navigation-completed success=0 status=13"}));
    // A title would come after the completion that runUntil waited for, so its absence means
    // something only after a further wait.
    host_.pumpFor(100);
    EXPECT_FALSE(host_.sawLine("title"));
    EXPECT_FALSE(host_.sawLine("request " + utf8(SCRIPT_URL)));
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"unanswered url=\"https://schemora.example/editor.html\"",
                                  "event navigation-completed args#* success=0 status=13"}));
    expectClean(journal);
}

TEST_F(StandinRuntime, ErrorAnswerIsReadBackButIsNoPage) {
    // The body is still read in full, 7 bytes for "assente", but the navigation counts as failed.
    // Its web error status stays 0, since an answer did arrive.
    host_.site[PAGE_URL] = Served{404, L"Not Found", L"Content-Type: text/plain", "assente"};
    runUntil("navigation-completed");
    EXPECT_TRUE(host_.sawLine("navigation-completed success=0 status=0"));
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"answer url=\"https://schemora.example/editor.html\" status=404 reason=\"Not Found\" "
                                  "headers=\"Content-Type: text/plain\" body=* length=7"}));
    // The context is part of the pattern because the navigation's own address also contains
    // apri-0001.js in its fragment. Without context=6 the navigation-starting line would match.
    EXPECT_EQ(matching(journal, "*apri-0001.js*context=6*"), std::vector<std::string>());
}

TEST_F(StandinRuntime, CancelledNavigationCompletesAsCanceledWithoutARequest) {
    // The host answers navigation-starting with put_Cancel 1. The engine looks at that after the
    // handler returns, so the navigation completes with status 14, operation canceled, and no
    // request of any address is made.
    host_.cancelNavigations = true;
    runUntil("navigation-completed");
    EXPECT_TRUE(host_.sawLine("navigation-completed success=0 status=14"));
    EXPECT_FALSE(host_.sawLine("request"));
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(
        journal, {"call args#1 put_Cancel 1 -> 0x00000000", "end-event navigation-starting -> 0x00000000 cancel=1"}));
    expectClean(journal);
}

TEST_F(StandinRuntime, ReloadLoadsThePageAgainWithoutATitleChange) {
    runUntil("title");
    // Forgets the first load, so that the lines checked below can only come from the reload.
    host_.seen.clear();
    EXPECT_EQ(host_.webview->Reload(), S_OK);
    ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine("navigation-completed"); })) << listed(host_.seen);
    host_.pumpFor(100);
    EXPECT_TRUE(
        inOrder(host_.seen, {"navigation-starting " + utf8(host_.startUrl) + " user=0", "request " + utf8(PAGE_URL),
                             "request " + utf8(SCRIPT_URL), "navigation-completed success=1 status=0"}));
    // The reload serves the same page with the same title, and the title event stands for a
    // change, not for a load.
    EXPECT_FALSE(host_.sawLine("title"));
    expectClean(finish());
}

TEST_F(StandinRuntime, LaterNavigateSupersedesTheOneInProgress) {
    // Without the fragment the first navigation would ask for no script. A request for the script
    // is thus proof that the second Navigate was the one carried out.
    host_.startUrl = L"https://schemora.example/editor.html";
    runUntil("Navigate");
    EXPECT_EQ(host_.webview->Navigate(L"https://schemora.example/editor.html#apri=apri-0001.js"), S_OK);
    ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine("title"); })) << listed(host_.seen);
    host_.pumpFor(100);
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"dropped navigation superseded url=\"https://schemora.example/editor.html\"",
                                  "event web-resource-requested args#* request#* url=\"" + utf8(SCRIPT_URL) + "\"*"}));
    // The superseded navigation must end silently: it is journaled as dropped and gets no
    // completion, so the two Navigate calls leave a single completed event.
    EXPECT_EQ(matching(journal, "event navigation-completed *").size(), 1u) << listed(journal);
    expectClean(journal);
}

TEST_F(StandinRuntime, CreationWithoutOptionsFailsAtOnce) {
    // Calls the library's export directly, since the host's own create passes options. The null
    // options make the call itself return E_INVALIDARG (0x80070057), and then the handler must not
    // be called either, which the wait below gives it time for.
    HRESULT result = host_.createEnvironment(true, 0, nullptr, nullptr, &host_.environmentDone);
    EXPECT_EQ(result, E_INVALIDARG);
    host_.pumpFor(200);
    EXPECT_EQ(host_.environmentDone.calls, 0);
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"instance 1 create checkRunningInstance=1 runtimeType=0 userDataFolder=null options: "
                                  "null -> 0x80070057"}));
}

// A slot the host should not call answers E_NOTIMPL and names itself, also past the end of the
// project's declaration of the interface.
TEST_F(StandinRuntime, UnexpectedSlotsAreJournaled) {
    // Stops the session after the registrations, so that no navigation events mix with the calls
    // made here by hand.
    host_.navigate = false;
    runUntil("registered");
    typedef HRESULT(STDMETHODCALLTYPE * Slot)(void*);
    // A COM object begins with the pointer to its method table. Slots count from 0 and IUnknown
    // takes 0 to 2, so slot 3 is the first method of the interface itself.
    Slot* environmentTable = *reinterpret_cast<Slot**>(host_.environment);
    EXPECT_EQ(environmentTable[5](host_.environment), E_NOTIMPL);
    EXPECT_EQ(host_.controller->slot3(), E_NOTIMPL);
    Slot* webviewTable = *reinterpret_cast<Slot**>(host_.webview);
    // The table is read directly because the project's declaration of the interface ends before
    // slot 60 and offers no member to call.
    EXPECT_EQ(webviewTable[60](host_.webview), E_NOTIMPL);
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"call environment#1 get_BrowserVersionString (unexpected, slot 5) -> 0x80004001",
                                  "call controller#1 get_IsVisible (unexpected, slot 3) -> 0x80004001",
                                  "call webview#1 remove_WindowCloseRequested (unexpected, slot 60) -> 0x80004001"}));
}

TEST_F(StandinRuntime, CarriesTheVersionOfARuntime) {
    std::wstring path = standinRuntimePath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer received here points into block, which must therefore outlive the use of fixed.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two parts of the version, the higher one in the upper 16 bits: 146 and 0
    // here, 3856 and 49 below. Together they give 146.0.3856.49, the target version the host names
    // in its creation options.
    EXPECT_EQ(fixed->dwFileVersionMS, (146u << 16) | 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, (3856u << 16) | 49u);
}

//--- scenarios

TEST_F(StandinRuntime, EventsOfOneLineComeInOneDispatch) {
    useScenario("navigation manual\ntitle uno ; title due\ntitle tre\n");
    // Makes the host post itself a message after each title. Were "uno" and "due" dispatched
    // separately, the message for "uno" could arrive between them. As they share a line, both
    // titles come first, then both messages, and "tre", on a line of its own, comes last.
    host_.postAfterTitle = true;
    runUntil("host-message after title 0x00000000 tre");
    EXPECT_TRUE(
        inOrder(host_.seen, {"title 0x00000000 uno", "title 0x00000000 due", "host-message after title 0x00000000 uno",
                             "host-message after title 0x00000000 due", "title 0x00000000 tre"}))
        << listed(host_.seen);
}

TEST_F(StandinRuntime, DelaysHoldCompletionsAndEvents) {
    useScenario("delay-completions 300\nnavigation manual\n+300 title dopo\n");
    // Tick counts are unsigned, so the differences below stay right even when the counter wraps
    // between two readings.
    DWORD start = GetTickCount();
    ASSERT_EQ(host_.create(), S_OK);
    ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine("environment"); }));
    DWORD environmentAt = GetTickCount();
    ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine("controller"); }));
    DWORD controllerAt = GetTickCount();
    ASSERT_TRUE(host_.pumpUntil([&] { return host_.sawLine("title"); }));
    DWORD titleAt = GetTickCount();
    // The limit is 280 for a delay of 300 because GetTickCount advances in steps of roughly 10 to
    // 16 ms. There is no upper limit, since a busy machine may take longer. The environment, the
    // controller and the event line are each delayed in turn, not all from the start.
    EXPECT_GE(environmentAt - start, 280u);
    EXPECT_GE(controllerAt - environmentAt, 280u);
    EXPECT_GE(titleAt - controllerAt, 280u);
}

TEST_F(StandinRuntime, EventsOfAClosedInstanceAreDropped) {
    useScenario("navigation manual\n+400 title tardi\n");
    runUntil("controller");
    // Closes well before the 400 ms of the event are over; the 600 ms of pumping then pass the
    // moment it falls due. finish shuts the host down a second time, so shutDown has to bear
    // repeated calls.
    host_.shutDown();
    host_.pumpFor(600);
    EXPECT_FALSE(host_.sawLine("title"));
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"call controller#1 Close -> 0x00000000", "dropped document-title-changed closed"}));
    expectClean(journal);
}

TEST_F(StandinRuntime, InstanceSectionsApplyToTheirInstanceOnly) {
    // The section for instance 2 states "controller deliver" to replace the failure set above it,
    // and adds its own "webview none".
    useScenario("controller fail\n[instance 2]\ncontroller deliver\nwebview none\n");
    runUntil("controller 0x80004005 null");
    // The second creation stores a new environment in the same member. Without this release the
    // first reference would be lost and expectClean would find its count above 0.
    host_.environment->Release();
    host_.environment = nullptr;
    host_.seen.clear();
    runUntil("get_CoreWebView2");
    EXPECT_TRUE(host_.sawLine("get_CoreWebView2 0x00000000 null"));
    // Objects are numbered across the process, not per instance: the first instance delivered no
    // controller, so the second one's is controller#1.
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"event controller-completed null instance=1 hr=0x80004005", "instance 2 create *",
                                  "event controller-completed controller#1 instance=2 hr=0x00000000",
                                  "call controller#1 get_CoreWebView2 -> 0x00000000 null"}));
    expectClean(journal);
}

TEST_F(StandinRuntime, ScenarioThatCannotBeReadFailsTheCreation) {
    useScenario("environment sometimes\n");
    // The scenario is examined during the creation call, so a bad line fails the call itself and
    // no completion is needed to learn of it. The journal names the line and repeats its text.
    EXPECT_EQ(host_.create(), E_INVALIDARG);
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, {"scenario-error line 1: not understood: environment sometimes",
                                  "instance 1 create * -> 0x80070057"}));
}

// One row of the table below. PlaysAsWritten runs the scenario, compares what the host saw and
// what the journal holds, and uses the name as the test's name.
struct ScenarioCase {
    const char* name;
    const char* scenario;
    HRESULT created;                   // what the export answers
    // Each entry stands for the start of a line, so "environment" also accepts "environment
    // 0x80004005 null". It may be empty when the host is to see nothing.
    std::vector<std::string> hostSaw;  // in order; the run lasts until the last one
    std::vector<std::string> journal;  // patterns, in order
    std::vector<std::string> absent;   // patterns no journal line may match
};

// The test framework finds this function by argument-dependent lookup, so it must stay in the
// namespace of ScenarioCase. Without it a failure would print the bytes of the struct.
void PrintTo(const ScenarioCase& scenario, std::ostream* out) {
    *out << scenario.name;
}

// Must be defined before SCENARIOS, whose rows build strings from it during start-up: objects of
// one source file are initialized in the order of their definitions.
const std::string EDITOR = "https://schemora.example/editor.html";

// A plain "fail" lets the call succeed and brings E_FAIL (0x80004005) with the completion, while
// "fail-at-once" makes the call return it and no completion follows. "null" is the third kind:
// success without an object. In the row with manual navigation, the JSON message is no string, so
// asking for it as one gives the host E_INVALIDARG and null. Events also start when the chain
// stops early, and those with no window or web view to go to are journaled as dropped.
const ScenarioCase SCENARIOS[] = {
    {"EnvironmentFails",
     "environment fail",
     S_OK,
     {"environment 0x80004005 null"},
     {"event environment-completed null instance=1 hr=0x80004005", "end-event environment-completed -> 0x00000000"},
     {}},
    {"EnvironmentNull",
     "environment null",
     S_OK,
     {"environment 0x00000000 null"},
     {"event environment-completed null instance=1 hr=0x00000000"},
     {}},
    {"EnvironmentFailsAtOnce",
     "environment fail-at-once",
     E_FAIL,
     {},
     {"instance 1 create * -> 0x80004005"},
     {"event environment-completed*"}},
    {"ControllerFails",
     "controller fail",
     S_OK,
     {"controller 0x80004005 null"},
     {"event controller-completed null instance=1 hr=0x80004005"},
     {}},
    {"ControllerNull",
     "controller null",
     S_OK,
     {"controller 0x00000000 null"},
     {"event controller-completed null instance=1 hr=0x00000000"},
     {}},
    {"ControllerFailsAtOnce",
     "controller fail-at-once",
     S_OK,
     {"CreateCoreWebView2Controller 0x80004005"},
     {"call environment#1 CreateCoreWebView2Controller parent=* -> 0x80004005"},
     {"event controller-completed*"}},
    {"NoWebView",
     "webview none",
     S_OK,
     {"get_CoreWebView2 0x00000000 null"},
     {"call controller#1 get_CoreWebView2 -> 0x00000000 null"},
     {}},
    {"WebViewFails",
     "webview fail",
     S_OK,
     {"get_CoreWebView2 0x80004005 null"},
     {"call controller#1 get_CoreWebView2 -> 0x80004005"},
     {}},
    {"NoSettings", "settings none", S_OK, {"no settings", "title"}, {"call webview#1 get_Settings -> 0x80004005"}, {}},
    {"SettingsUpToLevel3",
     "settings max 3",
     S_OK,
     {"title"},
     {"call settings#1 QueryInterface ICoreWebView2Settings3 -> 0x00000000 refs=2",
      "call settings#1 QueryInterface ICoreWebView2Settings6 -> 0x80004002"},
     {"call settings#1 put_IsSwipeNavigationEnabled*"}},
    {"RegistrationRefused",
     "refuse add_NavigationStarting",
     S_OK,
     {"registered 0x80004005", "title"},
     {"call webview#1 add_NavigationStarting handler=0x* -> 0x80004005",
      "dropped navigation-starting no-handler url=\"" + EDITOR + "#apri=apri-0001.js\" user=0"},
     {}},
    {"NavigateRefused",
     "refuse Navigate\n+200 title fine",
     S_OK,
     {"Navigate 0x80004005", "title 0x00000000 fine"},
     {"call webview#1 Navigate * -> 0x80004005", "events start instance=1"},
     {"event web-resource-requested*"}},
    {"CompletionsRepeated",
     "repeat-completions",
     S_OK,
     {"environment 0x00000000 object", "controller 0x00000000 object", "environment 0x00000000 object",
      "controller 0x00000000 object"},
     {"event environment-completed environment#1 instance=1*", "event environment-completed environment#2 instance=1*",
      "event controller-completed controller#2 instance=1*"},
     {"call environment#2 CreateCoreWebView2Controller*"}},
    {"ControllerRepeatedAsAFailure",
     "repeat-completions controller fail",
     S_OK,
     {"environment 0x00000000 object", "controller 0x00000000 object", "controller 0x80004005 null"},
     {"event controller-completed controller#1 instance=1*", "event controller-completed null instance=1 hr=0x80004005"},
     {"event environment-completed environment#2*", "event controller-completed controller#2*"}},
    {"ManualNavigationPlaysOnlyTheEvents",
     "navigation manual\n"
     "request https://schemora.example/dati.json POST\n"
     "navigation-starting https://altrove.example/ user\n"
     "navigation-completed error 14\n"
     "new-window https://altrove.example/x script\n"
     "message string apri: un file \\\\ da qui from https://schemora.example/editor.html\n"
     "message json {\"a\": 1} from https://schemora.example/editor.html\n"
     "permission 2 https://schemora.example/\n"
     "title Nuovo titolo\n"
     "process-failed 1\n"
     "close\n",
     S_OK,
     {"request https://schemora.example/dati.json", "navigation-starting https://altrove.example/ user=1",
      "navigation-completed success=0 status=14", "new-window https://altrove.example/x user=0",
      "message 0x00000000 apri: un file \\ da qui from " + EDITOR, "message 0x80070057 null from " + EDITOR,
      "permission 2 https://schemora.example/", "title 0x00000000 Nuovo titolo", "process-failed 1", "WM_CLOSE"},
     {"event web-resource-requested args#* request#1 url=\"https://schemora.example/dati.json\" method=\"POST\" "
      "context=16",
      "unanswered url=\"https://schemora.example/dati.json\"", "end-event new-window-requested -> 0x00000000 handled=1",
      "event web-message-received args#* string=\"apri: un file \\\\ da qui\" source=\"" + EDITOR + "\"",
      "event web-message-received args#* json=\"{\\\"a\\\": 1}\" source=\"" + EDITOR + "\"",
      "end-event permission-requested -> 0x00000000 state=1", "event process-failed args#* kind=1",
      "event close parent=0x*"},
     {"*editor.html#apri=apri-0001.js\" user=0"}},
    {"RequestNoFilterMatches",
     "navigation manual\nrequest https://altrove.example/x\ntitle fatto",
     S_OK,
     {"title 0x00000000 fatto"},
     {"unfiltered url=\"https://altrove.example/x\""},
     {"event web-resource-requested*"}},
    {"EventsAfterAFailedEnvironmentHaveNoWindow",
     "environment fail\nclose\ntitle x",
     S_OK,
     {"environment"},
     {"events start instance=1", "dropped close no-window", "dropped document-title-changed no-web-view"},
     {}},
    // The user's close queued ahead of the controller's completion: the window hears it first.
    {"CloseBeforeTheController",
     "close-before-controller\nnavigation manual",
     S_OK,
     {"WM_CLOSE", "controller 0x00000000 object"},
     {"event close parent=0x*", "event controller-completed controller#1 instance=1*"},
     {}},
    {"EventsStartWhenTheChainStopsAtTheWebView",
     "webview none\nclose",
     S_OK,
     {"get_CoreWebView2", "WM_CLOSE"},
     {"end-event controller-completed*", "events start instance=1", "event close parent=0x*"},
     {}},
};

// Combines the fixture with a table row as parameter, so each row is a test of its own with a
// fresh library, journal and host.
class StandinScenario : public StandinRuntime, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(StandinScenario, PlaysAsWritten) {
    const ScenarioCase& scenario = GetParam();
    useScenario(scenario.scenario);
    ASSERT_EQ(host_.create(), scenario.created);
    if (!scenario.hostSaw.empty()) {
        const std::string& last = scenario.hostSaw.back();
        // An EXPECT, so that a line that never comes still lets the journal be finished and
        // compared, which shows how far the engine got.
        EXPECT_TRUE(host_.pumpUntil([&] { return host_.sawLine(last); })) << listed(host_.seen);
    }
    // The wait above ends at the first line that fits. In CompletionsRepeated the last entry
    // equals an earlier one, so it ends with the first controller, and the repeated completions
    // arrive only during this time. The absent patterns need it too, as does a row where the host
    // sees nothing.
    host_.pumpFor(150);
    std::vector<std::string> seenPatterns;
    for (const std::string& line : scenario.hostSaw)
        seenPatterns.push_back(line + "*");
    EXPECT_TRUE(inOrder(host_.seen, seenPatterns));
    std::vector<std::string> journal = finish();
    EXPECT_TRUE(inOrder(journal, scenario.journal));
    for (const std::string& pattern : scenario.absent)
        EXPECT_EQ(matching(journal, pattern), std::vector<std::string>());
    // Holds for the failing rows as well. Where completions are repeated, environment#2 and
    // controller#2 must also end at 0, so the host may not hold on to a second object.
    expectClean(journal);
}

// The empty first argument leaves out the prefix, so a test is called
// StandinScenario.PlaysAsWritten/EnvironmentFails.
INSTANTIATE_TEST_SUITE_P(,
                         StandinScenario,
                         ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<ScenarioCase>& info) {
                             // The framework accepts only letters, digits and underscores here and
                             // requires the names to differ, which binds the name of each new row.
                             return std::string(info.param.name);
                         });

//--- faults inside the engine's dispatch reach the process's unhandled-exception filter

const UINT FILTER_REACHED = 0x5a;

// Turns the kind of exception into the exit code that the death tests check: 0x5a for an access
// violation, 0x5b for a stack overflow and 1 for anything else. It ends the process and never
// returns, and it runs on the stack of the thread that failed.
LONG WINAPI exitFromFilter(EXCEPTION_POINTERS* exception) {
    DWORD code = exception->ExceptionRecord->ExceptionCode;
    ExitProcess(code == EXCEPTION_ACCESS_VIOLATION ? FILTER_REACHED
                : code == EXCEPTION_STACK_OVERFLOW ? FILTER_REACHED + 1
                                                   : 1);
}

// A host thread of its own, outside any handler the test framework puts around a test.
DWORD WINAPI hostThread(void*) {
    // Room for the exception's dispatch and the filter once the stack has overflowed.
    ULONG guarantee = 64 * 1024;
    // Applies to the calling thread only, so it has to be made here and before the overflow. The
    // variable cannot be const, since the call writes the previous size back into it.
    SetThreadStackGuarantee(&guarantee);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The thread uses a host of its own and not the fixture's, because windows and their messages
    // belong to the thread that creates them.
    HostDouble host;
    if (!host.load() || host.create() != S_OK) return 2;
    // The exception is expected while messages are pumped here. Reaching the return below means
    // that the dispatch came back, and 3 keeps that apart from the 2 of a failed start.
    host.pumpFor(5000);
    return 3;
}

// Runs in the child process of a death test and does not return. If the filter is reached, it ends
// the process during the wait; otherwise the thread's own exit code becomes that of the process,
// so the test can tell the outcomes apart.
void runHostUntilTheEnd() {
    SetUnhandledExceptionFilter(exitFromFilter);
    HANDLE thread = CreateThread(nullptr, 0, hostThread, nullptr, 0, nullptr);
    // Longer than the 5 seconds the host thread pumps, so a thread that survives can still report
    // its 3.
    WaitForSingleObject(thread, 10000);
    DWORD code = 4;
    GetExitCodeThread(thread, &code);
    ExitProcess(code);
}

TEST_F(StandinRuntime, FaultInThePostedDispatchReachesTheFilter) {
    // Manual navigation leaves the scenario's own event as the only one to play. A line without a
    // delay goes through a posted message; the next test adds +50 to go through a timer.
    useScenario("navigation manual\nfault\n");
    // On Windows the framework starts the test anew in a child process, which repeats SetUp and
    // useScenario before it arrives at this statement. The child therefore has the scenario set as
    // well.
    EXPECT_EXIT(runHostUntilTheEnd(), ::testing::ExitedWithCode(FILTER_REACHED), "");
}

TEST_F(StandinRuntime, FaultInTheTimerDispatchReachesTheFilter) {
    useScenario("navigation manual\n+50 fault\n");
    EXPECT_EXIT(runHostUntilTheEnd(), ::testing::ExitedWithCode(FILTER_REACHED), "");
}

// Wine 8 keeps a single guard page below a thread's stack: the dispatch of the overflow exception
// overflows again, and Wine ends the thread (exit code 0) without calling the filter. Either way
// the thread never comes back from the dispatch (its own ends give 2 or 3).
TEST_F(StandinRuntime, OverflowInTheDispatchEndsTheThreadThere) {
    useScenario("navigation manual\noverflow\n");
    EXPECT_EXIT(runHostUntilTheEnd(), ::testing::ExitedWithCode(runningUnderWine() ? 0 : FILTER_REACHED + 1), "");
}

//--- the end of the process

// The child of the death test journals into the parent's journal, named by a variable that the
// parent sets and the child inherits.
const wchar_t* const SHARED_JOURNAL = L"SCHEMORA_STANDIN_TEST_SHARED_JOURNAL";

void runSessionThenExit(HostDouble* host, const std::wstring& journal) {
    // SetUp has pointed the variable at this process's own scratch directory, so it is redirected
    // to the shared journal before the creation.
    setEnv(L"SCHEMORA_STANDIN_JOURNAL", journal);
    if (host->create() != S_OK) ExitProcess(2);
    // The result is not checked, since the exit code is the same either way. If the title never
    // came, the parent notices the missing document-title-changed line.
    host->pumpUntil([host] { return host->sawLine("title"); });
    // Ends with the host's references still held, as a crash or a hasty exit would.
    ExitProcess(0x33);
}

TEST_F(StandinRuntime, EndOfTheProcessAddsTheSummary) {
    SavedEnvironment shared{SHARED_JOURNAL};
    wchar_t inherited[4096];
    DWORD length = GetEnvironmentVariableW(SHARED_JOURNAL, inherited, 4096);
    // In the parent the variable is unset and the length is 0, so its own journal path is taken
    // and published below. The child then finds that path and uses it. A length of 4096 or more
    // means that the buffer was too small and holds no usable value.
    std::wstring journal = length > 0 && length < 4096 ? std::wstring(inherited, length) : journalPath();
    setEnv(SHARED_JOURNAL, journal);
    EXPECT_EXIT(runSessionThenExit(&host_, journal), ::testing::ExitedWithCode(0x33), "");
    // Read without finish, because the summary has to come from the end of the child process
    // alone.
    std::vector<std::string> lines = linesOf(readFileOr(journal));
    // The counts of 1 are the references the host still held at the exit. The settings object was
    // already released while the controller's completion was handled, so it stands at 0.
    EXPECT_TRUE(inOrder(lines, {"event document-title-changed *", "refs environment#1 1", "refs controller#1 1",
                                "refs webview#1 1", "refs settings#1 0", "end"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(matching(lines, "unfreed *"), std::vector<std::string>());
}

}  // namespace
