// The page that the fallback exports into the data folder, "Schemora.html": its bytes, a copy
// that is already there, one that cannot be replaced, and a folder standing in its place.
#include "fallback_support.h"
#include "launcher_support.h"

#include <gtest/gtest.h>

namespace {

const char* const PAGE_MESSAGE =
    "Non riesco a preparare la pagina dell'editor nella cartella dei dati dell'utente.\n"
    "Controlla di avere spazio libero sul disco e riprova.";

class FallbackPageFile : public ::testing::Test {
protected:
    FallbackLayout layout;
    EdgeDouble edgeDouble;
    std::wstring edge;
    std::string page = embeddedPageOf(binPath(L"Schemora.exe"));

    void SetUp() override {
        ASSERT_FALSE(page.empty());
        edge = edgeDouble.install(layout.programFilesX86);
        ASSERT_FALSE(edge.empty());
    }

    // A run that hands the page to the browser.
    void runAndExpectTheBrowser() {
        RunResult run = runSchemora(L"", layout.env());
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << utf8(run.boxes.empty() ? L"" : run.boxes[0].text);
        EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile())));
    }
};

TEST_F(FallbackPageFile, HoldsExactlyTheEmbeddedPage) {
    runAndExpectTheBrowser();
    EXPECT_TRUE(readFileOr(layout.pageFile()) == page) << "Schemora.html differs from the unpacked RCDATA 101";
}

TEST_F(FallbackPageFile, CopyWithThePageAlreadyIsNotRewritten) {
    ASSERT_TRUE(makeDirs(layout.dataFolder()));
    ASSERT_TRUE(writeFile(layout.pageFile(), page));
    const uint64_t OLD = 132223104000000000ull;  // 2020-01-01 00:00:00 UTC
    ASSERT_TRUE(setLastWriteTime(layout.pageFile(), OLD));
    runAndExpectTheBrowser();
    EXPECT_EQ(lastWriteTime(layout.pageFile()), OLD);
    EXPECT_TRUE(readFileOr(layout.pageFile()) == page);
}

TEST_F(FallbackPageFile, CopyWithOtherBytesIsReplaced) {
    ASSERT_TRUE(makeDirs(layout.dataFolder()));
    // A truncated copy and a longer one: each must end up as exactly the page.
    for (const std::string& other : {page.substr(0, page.size() / 2), page + "<!-- altro -->"}) {
        ASSERT_TRUE(writeFile(layout.pageFile(), other));
        ASSERT_TRUE(DeleteFileW((edge + L".log").c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
        runAndExpectTheBrowser();
        EXPECT_TRUE(readFileOr(layout.pageFile()) == page) << "a copy of " << other.size() << " bytes was not replaced";
    }
}

enum class Unwritable { HeldOpenWithoutSharing, ReadOnly };

static const char* unwritableName(Unwritable kind) {
    return kind == Unwritable::ReadOnly ? "ReadOnly" : "HeldOpenWithoutSharing";
}

void PrintTo(Unwritable kind, std::ostream* out) {
    *out << unwritableName(kind);
}

class FallbackPageFileUnwritable : public FallbackPageFile, public ::testing::WithParamInterface<Unwritable> {};

// A copy that cannot be replaced is shown as it is, rather than no page at all.
TEST_P(FallbackPageFileUnwritable, IsUsedAsItIsAndTheBrowserStillStarts) {
    const std::string OTHER = "<html><body>una versione precedente</body></html>";
    ASSERT_TRUE(makeDirs(layout.dataFolder()));
    ASSERT_TRUE(writeFile(layout.pageFile(), OTHER));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (GetParam() == Unwritable::HeldOpenWithoutSharing) {
        held = CreateFileW(layout.pageFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    } else {
        if (readOnlyIgnoredByWineAsRoot()) GTEST_SKIP() << "Wine run as root writes to read-only files";
        ASSERT_TRUE(SetFileAttributesW(layout.pageFile().c_str(), FILE_ATTRIBUTE_READONLY));
    }
    runAndExpectTheBrowser();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(readFileOr(layout.pageFile()), OTHER);
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         FallbackPageFileUnwritable,
                         ::testing::Values(Unwritable::HeldOpenWithoutSharing, Unwritable::ReadOnly),
                         [](const ::testing::TestParamInfo<Unwritable>& row) {
                             return std::string(unwritableName(row.param));
                         });

// A write of the page that stops short, as on a full disk: a file-size limit on the run (which
// the loader does not pass either) lets half the page through. Nothing damaged is left in the
// page's place, nor the new bytes beside it; a copy already there is used as it is, and with none
// the message is shown.
enum class StandingPage { None, Older };

void PrintTo(StandingPage standing, std::ostream* out) {
    *out << (standing == StandingPage::None ? "None" : "Older");
}

class FallbackPageFileShortWrite : public FallbackPageFile, public ::testing::WithParamInterface<StandingPage> {
protected:
    struct Limit {
        std::wstring marker;
        uint64_t bytes;
        std::string whyNot;
    };
    static void limitTheRun(void* context) {
        Limit* limit = (Limit*)context;
        limit->whyNot = limitFileSize(limit->marker, limit->bytes);
    }
};

TEST_P(FallbackPageFileShortWrite, NeverLeavesADamagedPage) {
    const std::string OLDER = "<html><body>una versione precedente</body></html>";
    ASSERT_GT(page.size(), 2 * OLDER.size());
    if (GetParam() == StandingPage::Older) {
        ASSERT_TRUE(makeDirs(layout.dataFolder()));
        ASSERT_TRUE(writeFile(layout.pageFile(), OLDER));
    }
    // The run's own copy of the program: its path, unique to this test, finds its process.
    std::wstring exe = layout.dir / L"Schemora.exe";
    ASSERT_TRUE(CopyFileW(binPath(L"Schemora.exe").c_str(), exe.c_str(), FALSE));
    Limit limit = {layout.dir.path().substr(layout.dir.path().find_last_of(L'\\') + 1), page.size() / 2, ""};
    RunResult run = runProgram(exe, L"", layout.env(), 60000, limitTheRun, &limit);
    ASSERT_EQ(limit.whyNot, "");
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    if (GetParam() == StandingPage::Older) {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
        EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile())));
        EXPECT_TRUE(readFileOr(layout.pageFile()) == OLDER) << "the page that stood there was changed";
    } else {
        EXPECT_EQ(run.exitCode, 1u);
        expectOneBox(run, PAGE_MESSAGE);
        EXPECT_EQ(browserLog(edge), "");
        EXPECT_FALSE(pathExists(layout.pageFile())) << readFileOr(layout.pageFile()).size() << " bytes were left";
    }
    EXPECT_TRUE(filesMatching(layout.dataFolder(), L"*.tmp").empty()) << "the new bytes were left beside the page";
}

INSTANTIATE_TEST_SUITE_P(, FallbackPageFileShortWrite, ::testing::Values(StandingPage::None, StandingPage::Older),
                         [](const ::testing::TestParamInfo<StandingPage>& row) {
                             return std::string(row.param == StandingPage::None ? "NoneStandsThere"
                                                                                : "OlderOneStandsThere");
                         });

TEST_F(FallbackPageFile, FolderInItsPlaceGivesThePageMessageAndNoBrowser) {
    ASSERT_TRUE(makeDirs(layout.pageFile()));
    RunResult run = runSchemora(L"", layout.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(utf8(run.boxes[0].text), PAGE_MESSAGE);
    EXPECT_EQ(run.boxes[0].caption, L"Schemora");
    EXPECT_TRUE(run.boxes[0].okButtonOnly);
    EXPECT_TRUE(run.boxes[0].errorIcon);
    EXPECT_EQ(browserLog(edge), "");
    EXPECT_TRUE(isDirectoryPath(layout.pageFile()));
}

}  // namespace
