// The real Schemora.exe, its own loader, the stand-in runtime in its browser mode and the real
// page rendered by headless Chromium: what the host serves is what the page runs on, and what the
// page does comes back through the host. tests/joint/run.mjs starts the bridge and these tests.
#include "browser_control.h"
#include "host_support.h"
#include "journal_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Studente and Corso joined by Esame, each entity with its identifier.
const char* const SCHEMA = R"({
  "formato": "schemora-er",
  "versione": 1,
  "entita": [
    { "id": "e1", "nome": "Studente", "x": 80, "y": 120,
      "attributi": [ { "id": "a1", "nome": "Matricola" }, { "id": "a2", "nome": "Cognome" } ],
      "identificatore": { "attributi": ["a1"], "relazioni": [] } },
    { "id": "e2", "nome": "Corso", "x": 480, "y": 120,
      "attributi": [ { "id": "a3", "nome": "Codice" } ],
      "identificatore": { "attributi": ["a3"], "relazioni": [] } }
  ],
  "relazioni": [
    { "id": "r1", "nome": "Esame", "x": 290, "y": 110,
      "attributi": [ { "id": "a4", "nome": "Voto" } ],
      "partecipazioni": [ { "id": "p1", "entita": "e1", "min": 0, "max": "N" },
                          { "id": "p2", "entita": "e2", "min": 1, "max": "N" } ] }
  ]
}
)";

// The names drawn on the diagram (entities and relationships), sorted.
#define NAMES "[...document.querySelectorAll('#tela text.nome')].map((t) => t.textContent).sort().join('|')"
// The same, once a schema is open.
const char* const DRAWN_NAMES = "['aperto', 'ripristinato'].includes(document.body.dataset.stato) && " NAMES;
const char* const PAGE_TITLE = "Schema universit\xc3\xa0.er \xe2\x80\x94 Schemora";
const DWORD RUN_BOUND_MS = 180000;

class HostWithPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!control_.whyNot().empty()) GTEST_SKIP() << control_.whyNot();
        std::string reply;
        ASSERT_TRUE(control_.ok({"reset"}, &reply)) << reply;
        host_.setVariable(L"SCHEMORA_STANDIN_BRIDGE", bridgeEngineAddress());
        host_.setTimeout(RUN_BOUND_MS);
        schema_ = host_.folders() / L"Schema universit\u00e0.er";
        ASSERT_TRUE(writeFile(schema_, SCHEMA));
    }

    // Runs the host with the schema; once the page has finished its first load, `steps` runs
    // (the test acting in the page), then the test closes the window.
    HostRunResult runWithSchema(const std::function<void()>& steps) {
        bool done = false;
        HostRunResult result = host_.start(quoteArg(schema_), "", [&](const std::vector<std::string>& journal, HWND window) {
            if (!journalHas(journal, "event navigation-completed")) return false;
            if (!done) {
                done = true;
                window_ = window;
                steps();
            }
            return true;
        });
        EXPECT_TRUE(done) << "the page never finished loading\n" << describeJournal(result.journal);
        return result;
    }

    // The journal as it stands, once it has a line with the text (or after `ms`).
    std::vector<std::string> journalOnce(const std::string& text, DWORD ms = 20000) {
        std::vector<std::string> journal;
        for (DWORD waited = 0;; waited += 50) {
            journal = readLines(host_.journalPath());
            if (journalHas(journal, text) || waited >= ms) return journal;
            Sleep(50);
        }
    }

    std::wstring windowTitleOnce(const std::wstring& title, DWORD ms = 10000) {
        wchar_t text[512] = {};
        for (DWORD waited = 0;; waited += 50) {
            GetWindowTextW(window_, text, 512);
            if (title == text || waited >= ms) return text;
            Sleep(50);
        }
    }

    // A new entity made as a user makes it: the key E on the diagram, its name typed, Enter.
    void addEntityByKeyboard(const std::string& name) {
        std::string reply;
        ASSERT_TRUE(control_.ok({"press", "e"}, &reply)) << reply;
        EXPECT_EQ(control_.waitFor("document.activeElement && document.activeElement.id === 'rinomina'"), "true");
        EXPECT_TRUE(control_.ok({"press", "Control+a"}, &reply)) << reply;
        EXPECT_TRUE(control_.ok({"type", name}, &reply)) << reply;
        EXPECT_TRUE(control_.ok({"press", "Enter"}, &reply)) << reply;
    }

    // Expects the run to have ended as a user closing the window ends it: status 0, no fallback,
    // every engine object released and every string freed.
    void expectCleanEnd(const HostRunResult& result) {
        EXPECT_TRUE(result.closedByTest);
        EXPECT_EQ(result.run.exitCode, 0u) << describeJournal(result.journal);
        EXPECT_TRUE(result.browserLines.empty()) << "the fallback ran";
        EXPECT_TRUE(result.run.boxes.empty()) << describeBoxes(result.run);
        EXPECT_TRUE(journalClean(result.journal));
        for (const char* trouble : {"bridge-error", "bridge-lost", "no-web-view", "no-handler"})
            EXPECT_FALSE(journalHas(result.journal, trouble)) << trouble << "\n" << describeJournal(result.journal);
    }

    BrowserControl control_;
    HostRun host_;
    std::wstring schema_;
    HWND window_ = nullptr;
};

TEST_F(HostWithPage, ShowsTheFileItWasGivenAndTakesThePageTitle) {
    std::string drawn, fileName, origin;
    std::wstring title;
    bool pictured = false;
    HostRunResult result = runWithSchema([&] {
        drawn = control_.waitFor(DRAWN_NAMES);
        fileName = control_.eval("document.getElementById('nome-file').textContent");
        origin = control_.eval("location.origin + location.pathname");
        title = windowTitleOnce(wide(PAGE_TITLE));
        std::string reply;
        pictured = control_.ok({"screenshot", bridgePicture()}, &reply);
        EXPECT_TRUE(pictured) << reply;
    });
    expectCleanEnd(result);
    EXPECT_EQ(drawn, "\"Corso|Esame|Studente\"");
    EXPECT_EQ(fileName, "\"Schema universit\xc3\xa0.er\"");
    EXPECT_EQ(origin, "\"https://schemora.example/index.html\"");
    EXPECT_EQ(utf8(title), PAGE_TITLE);
    // The hand-off came as a script from the virtual site, as the page asked for it.
    std::vector<std::string> navigate = journalLinesWith(result.journal, "Navigate \"https://schemora.example/index.html#apri=");
    ASSERT_EQ(navigate.size(), 1u) << describeJournal(result.journal);
    size_t name = navigate[0].find("#apri=") + 6;
    std::string script = navigate[0].substr(name, navigate[0].find('"', name) - name);
    EXPECT_TRUE(journalInOrder(result.journal, {"web-resource-requested args#*context=1",
                                                "answer url=\"https://schemora.example/index.html\" status=200",
                                                "url=\"https://schemora.example/" + script + "\" method=\"GET\" context=6",
                                                "answer url=\"https://schemora.example/" + script + "\" status=200",
                                                "event navigation-completed args#*success=1"}));
    EXPECT_TRUE(pictured);
}

// Where the engine offers no Save dialog of the File System Access API (taken away here), saving
// is a download: it lands with the schema's bytes, and since the page cannot know that it did, the
// title keeps the mark of unsaved changes.
TEST_F(HostWithPage, SavingWithoutTheSaveDialogLandsADownloadAndKeepsTheMark) {
    std::string drawn, edited, savedIsTheSchema;
    std::wstring titleEdited, titleSaved;
    std::wstring download = bridgeDownloads() + L"\\Schema universit\u00e0.er";
    HostRunResult result = runWithSchema([&] {
        drawn = control_.waitFor(DRAWN_NAMES);
        addEntityByKeyboard("Docente");
        edited = control_.waitFor("document.body.dataset.modificato === 'si' && " NAMES);
        titleEdited = windowTitleOnce(L"\u2022 " + wide(PAGE_TITLE));
        std::string reply;
        control_.eval("delete window.showSaveFilePicker");
        EXPECT_TRUE(control_.ok({"press", "Control+s"}, &reply)) << reply;
        for (int i = 0; i < 200 && GetFileAttributesW(download.c_str()) == INVALID_FILE_ATTRIBUTES; i++) Sleep(50);
        titleSaved = windowTitleOnce(L"\u2022 " + wide(PAGE_TITLE));
        // The page reads the file back as the schema it holds.
        savedIsTheSchema = control_.eval("(() => { const bytes = Uint8Array.from(atob('" + base64Of(readFileOr(download)) +
                                         "'), (c) => c.charCodeAt(0)); return JSON.stringify(JSON.parse("
                                         "new TextDecoder('utf-8', { fatal: true }).decode(bytes))) === window.Schemora.testo(); })()");
    });
    expectCleanEnd(result);
    EXPECT_EQ(drawn, "\"Corso|Esame|Studente\"");
    EXPECT_EQ(edited, "\"Corso|Docente|Esame|Studente\"");
    EXPECT_EQ(utf8(titleEdited), "\xe2\x80\xa2 " + std::string(PAGE_TITLE));
    EXPECT_EQ(utf8(titleSaved), "\xe2\x80\xa2 " + std::string(PAGE_TITLE));
    std::string bytes = readFileOr(download, "<no download>");
    EXPECT_EQ(savedIsTheSchema, "true") << bytes;
    EXPECT_NE(bytes.find("\"nome\": \"Docente\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"nome\": \"Matricola\""), std::string::npos) << bytes;
}

// "Disponi" at the host's origin: its layout code is unpacked and run as a worker from a blob:
// URL, which the page's policy allows there as it does in the fallback's file URL.
TEST_F(HostWithPage, DisponiLaysTheSchemaOutAtTheHostsOrigin) {
    std::string drawn, moved, message, origin, errors;
    HostRunResult result = runWithSchema([&] {
        drawn = control_.waitFor(DRAWN_NAMES);
        EXPECT_EQ(control_.eval("window.posizioniPrima = JSON.stringify(JSON.parse(window.Schemora.testo()).entita"
                                ".map((e) => [e.x, e.y])); window.erroriDisponi = [];"
                                " window.addEventListener('error', (e) => window.erroriDisponi.push(e.message)); true"),
                  "true");
        std::string reply;
        EXPECT_TRUE(control_.ok({"click", "[data-azione='disponi']"}, &reply)) << reply;
        message = control_.waitFor("document.getElementById('stato-barra').textContent !== 'Disposizione in corso\u2026'"
                                   " && document.getElementById('stato-barra').textContent");
        moved = control_.eval("JSON.stringify(JSON.parse(window.Schemora.testo()).entita.map((e) => [e.x, e.y]))"
                              " !== window.posizioniPrima");
        origin = control_.eval("location.origin");
        errors = control_.eval("JSON.stringify(window.erroriDisponi)");
    });
    expectCleanEnd(result);
    EXPECT_EQ(drawn, "\"Corso|Esame|Studente\"");
    EXPECT_EQ(message, "\"Schema disposto.\"");
    EXPECT_EQ(moved, "true");
    EXPECT_EQ(origin, "\"https://schemora.example\"");
    EXPECT_EQ(errors, "\"[]\"");
}

// Verifica and Traduci at the host's origin: their worker's compressed script is unpacked and run
// from blob: URLs there too, and the panels show its answers.
TEST_F(HostWithPage, VerificaAndTraduciAnswerFromTheirWorkerAtTheHostsOrigin) {
    const std::string answered = "!document.getElementById('risultati').hidden"
                                 " && !document.getElementById('risultati-corpo').hasAttribute('aria-busy')";
    std::string checked, translated, errors;
    HostRunResult result = runWithSchema([&] {
        control_.waitFor(DRAWN_NAMES);
        EXPECT_EQ(control_.eval("window.erroriPannelli = [];"
                                " window.addEventListener('error', (e) => window.erroriPannelli.push(e.message)); true"),
                  "true");
        std::string reply;
        EXPECT_TRUE(control_.ok({"click", "[data-azione='verifica']"}, &reply)) << reply;
        checked = control_.waitFor(answered + " && document.getElementById('risultati-titolo').textContent");
        EXPECT_TRUE(control_.ok({"click", "[data-azione='traduci']"}, &reply)) << reply;
        translated = control_.waitFor(answered + " && document.getElementById('risultati-titolo').textContent ==="
                                      " 'Traduzione nel modello relazionale' && (document.getElementById('sql')"
                                      " || document.querySelector('#risultati-corpo .errore') || {}).textContent");
        errors = control_.eval("JSON.stringify(window.erroriPannelli)");
    });
    expectCleanEnd(result);
    EXPECT_EQ(checked.rfind("\"Verifica: ", 0), 0u) << checked;
    EXPECT_NE(translated.find("CREATE TABLE"), std::string::npos) << translated;
    EXPECT_EQ(errors, "\"[]\"");
}

TEST_F(HostWithPage, OutsideLinksGoToTheShellAndScriptsGoNowhere) {
    LinkHandlerSandbox sandbox;
    if (!sandbox.whyNot().empty()) GTEST_SKIP() << utf8(sandbox.whyNot());
    std::wstring linkDouble = host_.folders() / L"link-handler\\links.exe";
    ASSERT_TRUE(placeBrowserDouble(linkDouble));
    ASSERT_TRUE(sandbox.registerHandler(linkDouble));
    std::string stayed, counts;
    HostRunResult result = runWithSchema([&] {
        control_.waitFor(DRAWN_NAMES);
        std::string reply;
        // A link in the page, followed as the page's own links are: the page asks the host to open it.
        EXPECT_EQ(control_.eval("(() => { const a = document.createElement('a'); a.id = 'proprio';"
                                " a.href = 'https://sito.example/guida'; a.target = '_blank'; a.rel = 'noopener'; a.textContent = 'guida';"
                                " a.style.cssText = 'position:fixed;left:20px;top:20px;z-index:100000;background:#fff;padding:8px';"
                                " document.querySelector('footer.piede').appendChild(a); return true; })()"),
                  "true");
        EXPECT_TRUE(control_.ok({"click", "#proprio"}, &reply)) << reply;
        journalOnce("string=\"apri:https://sito.example/guida\"");
        EXPECT_EQ(control_.eval("(() => { document.getElementById('proprio').remove(); return true; })()"), "true");
        // A link whose click the page leaves alone: a real navigation, started by the user.
        EXPECT_EQ(control_.eval("(() => { const a = document.createElement('a'); a.id = 'fuori';"
                                " a.href = 'https://altrove.example/pagina'; a.textContent = 'altrove';"
                                " a.style.cssText = 'position:fixed;left:20px;top:20px;z-index:100000;background:#fff;padding:8px';"
                                " a.addEventListener('click', (e) => e.stopPropagation());"
                                " document.body.appendChild(a); return true; })()"),
                  "true");
        EXPECT_TRUE(control_.ok({"click", "#fuori"}, &reply)) << reply;
        journalOnce("url=\"https://altrove.example/pagina\" user=1");
        // The same link opening a new window: the host takes the window over, and the shell gets the link.
        EXPECT_EQ(control_.eval("(() => { const a = document.getElementById('fuori'); a.id = 'finestra'; a.target = '_blank';"
                                " a.href = 'https://altrove.example/finestra'; return true; })()"),
                  "true");
        EXPECT_TRUE(control_.ok({"click", "#finestra"}, &reply)) << reply;
        journalOnce("url=\"https://altrove.example/finestra\" user=1");
        // A script's new window: taken over, opened nowhere. (Without its opener: a window that
        // keeps one shares the page's renderer, and under this bridge the page then stops
        // answering the protocol.)
        control_.eval("window.open('https://script.example/finestra', '_blank', 'noopener'); true");
        journalOnce("url=\"https://script.example/finestra\" user=0");
        // A script's navigation elsewhere.
        control_.eval("location.href = 'https://script.example/altrove'; true");
        std::vector<std::string> journal = journalOnce("url=\"https://script.example/altrove\" user=0");
        journalOnce("end-event navigation-completed", 5000);
        stayed = control_.waitFor("location.origin + ' ' + document.body.dataset.stato + ' ' + "
                                  "document.querySelectorAll('#tela text.nome').length");
        // Both new windows closed once the host handled them.
        for (int i = 0; i < 100 && control_.ok({"counts"}, &counts) && counts.find("\"windowsClosed\":2") == std::string::npos; i++)
            Sleep(50);
    });
    expectCleanEnd(result);
    EXPECT_EQ(stayed, "\"https://schemora.example aperto 3\"");
    std::string handler = "\"" + utf8(linkDouble) + "\" ";
    EXPECT_EQ(browserLogLines(linkDouble), (std::vector<std::string>{handler + "\"https://sito.example/guida\"",
                                                                     handler + "\"https://altrove.example/pagina\"",
                                                                     handler + "\"https://altrove.example/finestra\""}));
    EXPECT_TRUE(journalInOrder(result.journal, {"url=\"https://altrove.example/finestra\" user=1", "handled=1"}));
    EXPECT_TRUE(journalInOrder(result.journal, {"url=\"https://script.example/finestra\" user=0", "handled=1"}));
    EXPECT_NE(counts.find("\"windowsClosed\":2"), std::string::npos) << counts;
    EXPECT_TRUE(journalInOrder(result.journal, {"url=\"https://altrove.example/pagina\" user=1", "cancel=1"}));
    EXPECT_TRUE(journalInOrder(result.journal, {"url=\"https://script.example/altrove\" user=0", "cancel=1"}));
    // Nothing of either reached the network, nor the host's site.
    EXPECT_FALSE(journalHas(result.journal, "url=\"https://altrove.example/pagina\" method="));
    EXPECT_FALSE(journalHas(result.journal, "url=\"https://script.example/altrove\" method="));
}

// After the page is broken with unsaved work in it, the work comes back: the page kept it in its
// IndexedDB, at the same origin, which the reloaded or restarted engine serves again, and offers
// it; the file the host handed over at the launch is not taken a second time.
struct Breakage {
    const char* name;
    const char* command;        // what the bridge does to the browser
    const char* failureKind;    // the ProcessFailed the host hears
    const char* recovery;       // what the host does then
    int browsersStarted;
};

class HostWithPageBroken : public HostWithPage, public ::testing::WithParamInterface<Breakage> {};

TEST_P(HostWithPageBroken, BringsBackTheUnsavedSchema) {
    std::string stored, restored, afterAnswer, counts;
    HostRunResult result = runWithSchema([&] {
        control_.waitFor(DRAWN_NAMES);
        addEntityByKeyboard("Docente");
        stored = control_.waitFor("document.body.dataset.protetto === 'si' && document.body.dataset.modificato === 'si'");
        std::string reply;
        EXPECT_TRUE(control_.ok({GetParam().command}, &reply)) << reply;
        journalOnce(GetParam().recovery, 30000);
        // The page comes back offering the work; restored, it is the schema as it was, and no
        // question follows: the launch's hand-off was taken once already.
        restored = control_.waitFor("document.body.dataset.stato === 'recupero' && "
                                    "document.getElementById('recuperi-elenco').textContent.includes('Schema universit')", 45000);
        EXPECT_EQ(restored, "true") << control_.eval("JSON.stringify({ stato: document.body.dataset.stato, nomi: " NAMES " })");
        EXPECT_TRUE(control_.ok({"click", "#recuperi-elenco button[data-azione-recupero=ripristina]"}, &reply)) << reply;
        afterAnswer = control_.waitFor("document.body.dataset.stato === 'ripristinato' && document.getElementById('domanda').hidden && "
                                       "document.body.dataset.modificato === 'si' && " NAMES);
        control_.ok({"counts"}, &counts);
    });
    expectCleanEnd(result);
    EXPECT_EQ(stored, "true");
    EXPECT_EQ(afterAnswer, "\"Corso|Docente|Esame|Studente\"");
    EXPECT_TRUE(journalInOrder(result.journal, {std::string("event process-failed args#* ") + GetParam().failureKind,
                                                GetParam().recovery, "event navigation-completed args#*success=1"}))
        << describeJournal(result.journal);
    EXPECT_NE(counts.find("\"browsersStarted\":" + std::to_string(GetParam().browsersStarted)), std::string::npos) << counts;
}

INSTANTIATE_TEST_SUITE_P(Breakages, HostWithPageBroken,
                         ::testing::Values(Breakage{"RendererCrash", "crash", "kind=1", "call webview#1 Reload", 1},
                                           Breakage{"BrowserExit", "end-browser", "kind=0", "instance 2 create", 2}),
                         [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

}  // namespace
