// The libraries the host loads, end to end: where the program lets them come from, and the
// loader's folder of each build, with two builds of the program running side by side.
#include "host_support.h"
#include "journal_reading.h"

#include <gtest/gtest.h>

namespace {

const std::wstring PLANTED = L"planted-probe.dll";

// The planted library's record: one line per load, the path it was loaded from.
std::vector<std::string> plantedLoads(const std::wstring& marks) {
    return readLines(marks);
}

// A library of the program's own loads a library by its bare name, which lies beside the
// program (as a planted one would in a Downloads folder): the program has narrowed the search to
// the system folder before, so it is not found there.
TEST(HostLibrarySearch, IsNarrowedToTheSystemFolderBeforeTheLoaderLoads) {
    HostRun host;
    std::wstring folder = host.folders() / L"scaricati";
    ASSERT_TRUE(makeDirs(folder));
    std::string loader;
    ASSERT_TRUE(readFile(standinLoaderPath(L"WebView2Loader-loading-by-name.dll"), &loader));
    std::wstring exe = folder + L"\\Schemora.exe";
    ASSERT_TRUE(copyWithRcData(binPath(L"Schemora.exe"), exe, 102, &loader));
    ASSERT_TRUE(CopyFileW(buildPath(L"planted\\" + PLANTED).c_str(), (folder + L"\\" + PLANTED).c_str(), FALSE));
    std::wstring marks = host.folders() / L"planted.txt";
    ChildEnv env = host.env();
    env.with(L"SCHEMORA_PLANTED_MARKS", marks);

    RunResult run = runProgram(exe, L"", env);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(browserLogLines(host.edge()).size(), 1u) << "the stand-in loader finds no runtime";
    EXPECT_TRUE(plantedLoads(marks).empty()) << listed(plantedLoads(marks));
}

// A loader that needs a library the system does not have, with a copy of it planted in the
// loader's own folder (the user's data folder): the loader's dependencies are looked for in the
// system folder only, so the copy stays unloaded, the loader cannot be loaded and the page goes
// to the browser. (Microsoft's loader and the project's own import system libraries only.)
TEST(HostLibrarySearch, LoaderDependenciesNeverComeFromTheLoadersFolder) {
    HostRun host;
    std::string loader;
    ASSERT_TRUE(readFile(standinLoaderPath(L"WebView2Loader-importing.dll"), &loader));
    std::wstring exe = host.folders() / L"Schemora.exe";
    ASSERT_TRUE(copyWithRcData(binPath(L"Schemora.exe"), exe, 102, &loader));
    std::wstring loaderPath = host.folders().dataFolder() + loaderRelativePath(exe);
    std::wstring loaderFolder = loaderPath.substr(0, loaderPath.find_last_of(L'\\'));
    ASSERT_TRUE(makeDirs(loaderFolder));
    ASSERT_TRUE(CopyFileW(buildPath(L"planted\\" + PLANTED).c_str(), (loaderFolder + L"\\" + PLANTED).c_str(), FALSE));
    std::wstring marks = host.folders() / L"planted.txt";
    ChildEnv env = host.env();
    env.with(L"SCHEMORA_PLANTED_MARKS", marks);

    RunResult run = runProgram(exe, L"", env);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(pathExists(loaderPath)) << "the loader was written beside the planted copy";
    EXPECT_EQ(browserLogLines(host.edge()).size(), 1u) << "a loader that cannot be loaded ends in the fallback";
    EXPECT_TRUE(plantedLoads(marks).empty()) << listed(plantedLoads(marks));
}

// Two builds whose loaders differ (the second carries the first's with one byte more), for the
// same user at once: the first holds its loader loaded while the second starts. Each has a folder
// of its own, and both show the page; neither falls back.
TEST(HostTwoBuilds, RunAtOnceEachWithItsOwnLoader) {
    HostRun host;
    std::string loader = readRcDataOf(binPath(L"Schemora.exe"), 102);
    ASSERT_FALSE(loader.empty());
    loader += '\0';
    std::wstring other = host.folders() / L"altra\\Schemora.exe";
    ASSERT_TRUE(makeDirs(host.folders() / L"altra"));
    ASSERT_TRUE(copyWithRcData(binPath(L"Schemora.exe"), other, 102, &loader));
    ASSERT_NE(loaderRelativePath(other), loaderRelativePath(binPath(L"Schemora.exe")));

    // The first runs until the scenario closes it, well after the second has ended.
    std::wstring firstJournal = host.folders() / L"prima.txt";
    std::wstring firstScenario = host.folders() / L"prima-scenario.txt";
    ASSERT_TRUE(writeFile(firstScenario, "+8000 close\n"));
    ChildEnv firstEnv = host.env();
    firstEnv.with(L"SCHEMORA_STANDIN_JOURNAL", firstJournal).with(L"SCHEMORA_STANDIN_SCENARIO", firstScenario);
    PROCESS_INFORMATION first = {};
    ASSERT_TRUE(startChild(binPath(L"Schemora.exe"), L"", firstEnv, 0, &first));
    CloseHandle(first.hThread);
    ULONGLONG waitedFrom = GetTickCount64();
    while (!journalHas(readLines(firstJournal), "events start") && GetTickCount64() - waitedFrom < 30000) Sleep(20);
    EXPECT_TRUE(journalHas(readLines(firstJournal), "events start")) << "the first build's engine started";

    std::wstring secondJournal = host.folders() / L"seconda.txt";
    std::wstring secondScenario = host.folders() / L"seconda-scenario.txt";
    ASSERT_TRUE(writeFile(secondScenario, "+300 close\n"));
    ChildEnv secondEnv = host.env();
    secondEnv.with(L"SCHEMORA_STANDIN_JOURNAL", secondJournal).with(L"SCHEMORA_STANDIN_SCENARIO", secondScenario);
    RunResult second = runProgram(other, L"", secondEnv);
    DWORD firstStillRuns = WaitForSingleObject(first.hProcess, 0);

    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_EQ(firstStillRuns, (DWORD)WAIT_TIMEOUT) << "the first build ran all along";
    EXPECT_TRUE(journalHas(readLines(secondJournal), "event document-title-changed"))
        << "the second build showed the page\n" << describeJournal(readLines(secondJournal));
    ASSERT_EQ(WaitForSingleObject(first.hProcess, 60000), (DWORD)WAIT_OBJECT_0);
    DWORD firstExit = 1;
    GetExitCodeProcess(first.hProcess, &firstExit);
    CloseHandle(first.hProcess);
    EXPECT_EQ(firstExit, 0u);
    EXPECT_TRUE(browserLogLines(host.edge()).empty()) << "no fallback in either build";
    EXPECT_TRUE(journalClean(readLines(firstJournal)));
    EXPECT_TRUE(journalClean(readLines(secondJournal)));
    for (const std::wstring& exe : {binPath(L"Schemora.exe"), other}) {
        std::wstring path = host.folders().dataFolder() + loaderRelativePath(exe);
        std::string written;
        EXPECT_TRUE(readFile(path, &written)) << utf8(path);
        EXPECT_TRUE(written == readRcDataOf(exe, 102)) << "the loader of " << utf8(exe) << " at " << utf8(path);
    }
}

}  // namespace
