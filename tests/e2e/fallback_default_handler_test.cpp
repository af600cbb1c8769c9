// Without a browser that starts, the fallback asks the shell to open the page file with the
// handler for .html files. These tests register that handler for themselves, which every run of
// the program that reaches the shell would see, so they must not run beside other runs.
#include "fallback_support.h"

#include <gtest/gtest.h>

namespace {

class FallbackDefaultHandler : public IsolatedBrowserSearch {
protected:
    HtmlHandlerSandbox classes;
    FallbackLayout layout;
    std::wstring handler = layout.dir / L"gestore html\\apri pagina.exe";

    void SetUp() override {
        IsolatedBrowserSearch::SetUp();
        if (IsSkipped()) return;
        if (!classes.whyNot().empty()) GTEST_SKIP() << utf8(classes.whyNot());
        ASSERT_TRUE(placeBrowserDouble(handler));
        ASSERT_TRUE(classes.registerHandler(handler)) << "cannot register a handler for .html files";
    }
    void TearDown() override {
        classes.restore();
        EXPECT_TRUE(classes.restoredAsBefore()) << "the .html registrations were not put back as they were";
    }
    // The shell's open command: "<handler>" "<page file>", the path and not the URL.
    std::string handlerCommandLine() const { return "\"" + utf8(handler) + "\" \"" + utf8(layout.pageFile()) + "\"\n"; }
    void runAndExpectTheHandler(const std::wstring& arguments) {
        RunResult run = runSchemora(arguments, layout.env());
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << utf8(run.boxes.empty() ? L"" : run.boxes[0].text);
        EXPECT_EQ(awaitBrowserLog(handler), handlerCommandLine());
        EXPECT_TRUE(readFileOr(layout.pageFile()) == embeddedPageOf(binPath(L"Schemora.exe")));
    }
};

TEST_F(FallbackDefaultHandler, NoBrowserOpensThePageFileWithTheHandler) {
    runAndExpectTheHandler(L"");
}

// The script is written before the browser search, but the shell gets the bare path.
TEST_F(FallbackDefaultHandler, FileGivenStillReachesTheHandlerWithoutFragment) {
    std::wstring file = layout.dir / L"prova.er";
    ASSERT_TRUE(writeFile(file, "abc"));
    runAndExpectTheHandler(quoteArg(file));
    std::vector<std::wstring> scripts = scriptEntriesIn(layout.dataFolder());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(readFileOr(layout.dataFolder() + L"\\" + scripts[0]), handoffScriptFor(L"prova.er", "abc"));
}

// Once Edge is found it is the only browser tried: when it cannot start, the shell takes over.
TEST_F(FallbackDefaultHandler, EdgeThatCannotStartGoesToTheHandlerAndNotToChrome) {
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(makeDirs(edge.substr(0, edge.find_last_of(L'\\'))));
    ASSERT_TRUE(writeFile(edge, "questo non e' un programma\r\n"));
    std::vector<std::wstring> chromes = {layout.programFiles + CHROME_UNDER_FOLDER,
                                         layout.programFilesX86 + CHROME_UNDER_FOLDER,
                                         layout.localAppData + CHROME_UNDER_FOLDER};
    for (const std::wstring& chrome : chromes)
        ASSERT_TRUE(placeBrowserDouble(chrome));
    runAndExpectTheHandler(L"");
    settleBrowserDoubles(chromes);
    for (const std::wstring& chrome : chromes)
        EXPECT_FALSE(pathExists(chrome + L".log")) << utf8(chrome);
}

}  // namespace
