// With no browser that starts and no handler for HTML files, the fallback tells the user and the
// run ends with status 1.
#include "fallback_support.h"

#include <gtest/gtest.h>

namespace {

void expectTheBrowserMessage(const RunResult& run) {
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(utf8(run.boxes[0].text),
              "Non trovo un browser con cui aprire l'editor.\n"
              "Installa Microsoft Edge, Google Chrome o Firefox e riprova.");
    EXPECT_EQ(run.boxes[0].caption, L"Schemora");
    EXPECT_TRUE(run.boxes[0].okButtonOnly);
    EXPECT_TRUE(run.boxes[0].errorIcon);
}

class FallbackNoBrowser : public IsolatedBrowserSearch {
protected:
    void SetUp() override {
        IsolatedBrowserSearch::SetUp();
        if (IsSkipped()) return;
        if (htmlHandlerMayExist()) GTEST_SKIP() << "a handler for .html files is registered here";
    }
};

TEST_F(FallbackNoBrowser, ShowsTheBrowserMessageAndEndsWithOne) {
    ScratchDir dir;
    ASSERT_TRUE(makeDirs(dir / L"local"));
    ASSERT_TRUE(makeDirs(dir / L"temp"));
    RunResult run = runSchemora(L"", isolatedEnv(dir / L"local", dir / L"temp", dir / L"pf"));
    expectTheBrowserMessage(run);
    // The page was exported all the same, so a browser installed later finds it.
    EXPECT_TRUE(pathExists(dir / L"local\\Schemora\\Schemora.html"));
}

// Edge is found but is no program: Chrome is not tried, and with no handler nothing opens.
TEST_F(FallbackNoBrowser, EdgeThatCannotStartIsNotReplacedByChrome) {
    FallbackLayout layout;
    std::wstring edge = layout.programFiles + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(makeDirs(edge.substr(0, edge.find_last_of(L'\\'))));
    ASSERT_TRUE(writeFile(edge, "questo non e' un programma\r\n"));
    std::wstring chrome = layout.programFiles + CHROME_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(chrome));
    RunResult run = runSchemora(L"", layout.env());
    expectTheBrowserMessage(run);
    EXPECT_EQ(browserLog(chrome), "");
}

}  // namespace
