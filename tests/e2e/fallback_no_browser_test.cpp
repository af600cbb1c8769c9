// With no browser installed and no handler for HTML files, the fallback tells the user and the
// run ends with status 1.
#include "harness.h"

#include <gtest/gtest.h>

TEST(FallbackNoBrowser, ShowsTheBrowserMessageAndEndsWithOne) {
    ScratchDir dir;
    ASSERT_TRUE(makeDirs(dir / L"local"));
    ASSERT_TRUE(makeDirs(dir / L"temp"));
    RunResult run = runProgram(binPath(L"Schemora.exe"), L"", isolatedEnv(dir / L"local", dir / L"temp", dir / L"pf"));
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
    // The page was exported all the same, so a browser installed later finds it.
    EXPECT_TRUE(pathExists(dir / L"local\\Schemora\\Schemora.html"));
}
