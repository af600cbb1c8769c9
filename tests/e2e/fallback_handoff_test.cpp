// A file given on the command line reaches a browser started by the fallback through its hand-off
// script, written beside the exported page and named in the URL's fragment.
#include "fallback_support.h"

#include <gtest/gtest.h>

namespace {

// One row of the suite below. The content is a std::string and not a C string because
// binaryContent() puts a NUL byte in it, at which a char pointer would seem to end.
struct GivenFile {
    const char* label;
    const wchar_t* baseName;
    std::string content;
};

// IsolatedBrowserSearch already is the gtest fixture, so only WithParamInterface is added.
// TestWithParam would bring in a second ::testing::Test base.
class FallbackHandoffWithFile : public IsolatedBrowserSearch, public ::testing::WithParamInterface<GivenFile> {};

TEST_P(FallbackHandoffWithFile, WritesTheScriptBesideThePageAndNamesItInTheUrl) {
    const GivenFile& given = GetParam();
    FallbackLayout layout;
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(edge));
    ASSERT_TRUE(makeDirs(layout.dir / L"schemi"));
    // The file lies in a subfolder, yet the script is expected to carry only baseName, so a script
    // holding any part of the path fails the comparison below.
    std::wstring file = layout.dir / (L"schemi\\" + std::wstring(given.baseName));
    ASSERT_TRUE(writeFile(file, given.content));

    // The accented name has a space in it, so without quoteArg the program would receive two
    // arguments.
    RunResult run = runSchemora(quoteArg(file), layout.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << utf8(run.boxes.empty() ? L"" : run.boxes[0].text);

    std::vector<std::wstring> scripts = scriptEntriesIn(layout.dataFolder());
    // Must stop the test on failure, since scripts[0] is read next and an empty vector has no such
    // element.
    ASSERT_EQ(scripts.size(), 1u);
    const std::wstring& name = scripts[0];
    EXPECT_TRUE(isHandoffScriptName(name)) << utf8(name);
    std::wstring scriptPath = layout.dataFolder() + L"\\" + name;
    // scriptEntriesIn lists folders as well as files (the last test of this suite counts on that),
    // so a matching name alone does not prove that a file was written.
    EXPECT_FALSE(isDirectoryPath(scriptPath));
    // The default text is no valid script, so a script that cannot be read fails here even in the
    // EmptyFile row.
    EXPECT_EQ(readFileOr(scriptPath, "<unreadable>"), handoffScriptFor(given.baseName, given.content));
    EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile()) + "#apri=" + utf8(name)));
}

// Content that survives only if the file is carried as raw bytes: UTF-8 text, a CR LF pair, then
// each byte value from 0 to 255, among them NUL, quotes and bytes that are not valid UTF-8.
std::string binaryContent() {
    std::string bytes = "{\"entit\xc3\xa0\":[]}\r\n";
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; i++)
        bytes += (char)i;
    return bytes + "x";  // 1 + 3k bytes: the last base64 group is padded
}

// The label becomes the last part of the test's name, so it must be unique within the suite and
// made of letters and digits only, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Files,
                         FallbackHandoffWithFile,
                         ::testing::Values(GivenFile{"AccentedNameAndBinaryBytes", L"sch\u00e9ma prova.er",
                                                     binaryContent()},
                                           GivenFile{"EmptyFile", L"vuoto.er", std::string()}),
                         [](const ::testing::TestParamInfo<GivenFile>& row) { return std::string(row.param.label); });

struct NoFile {
    const char* label;
    const wchar_t* arguments;
};

// Covers the two ways of giving no file: no argument at all, and an argument that is there but
// empty, which arrives as a pair of quotes.
class FallbackHandoffWithoutFile : public IsolatedBrowserSearch, public ::testing::WithParamInterface<NoFile> {};

TEST_P(FallbackHandoffWithoutFile, WritesNoScriptAndTheUrlHasNoFragment) {
    FallbackLayout layout;
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(edge));

    RunResult run = runSchemora(GetParam().arguments, layout.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(scriptEntriesIn(layout.dataFolder()).empty());
    EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile())));
}

INSTANTIATE_TEST_SUITE_P(Arguments,
                         FallbackHandoffWithoutFile,
                         ::testing::Values(NoFile{"NoArgument", L""}, NoFile{"EmptyArgument", L"\"\""}),
                         [](const ::testing::TestParamInfo<NoFile>& row) { return std::string(row.param.label); });

// The script's name comes from the tick count and the process id, so it is known in advance only
// when the test answers the program's call to GetTickCount itself.
const DWORD FIXED_TICK = 0x5c4e0a11;

// Passed through the void pointer of runWithFixedTickCount: the test fills in dataFolder, and the
// callback sets blocked during the run.
struct ScriptFolderBlock {
    std::wstring dataFolder;
    std::wstring blocked;  // the folder standing at the script's path
};

// The name contains the process id, which is not known until the process exists, so the folder
// can't be made before the run. It has to stand there before the program writes its script, or the
// write would succeed.
void blockScriptPath(DWORD processId, void* context) {
    ScriptFolderBlock* block = (ScriptFolderBlock*)context;
    block->blocked = block->dataFolder + L"\\" + handoffScriptName(FIXED_TICK, processId);
    EXPECT_TRUE(makeDirs(block->blocked));
}

class FallbackHandoffNamed : public IsolatedBrowserSearch {
protected:
    // Must stay declared before edge and file: members are initialised in declaration order and
    // both paths are built from layout.
    FallbackLayout layout;
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    std::wstring file = layout.dir / L"prova.er";

    void SetUp() override {
        IsolatedBrowserSearch::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // of the setup would still run.
        if (IsSkipped()) return;
        ASSERT_TRUE(placeBrowserDouble(edge));
        ASSERT_TRUE(writeFile(file, "abc"));
    }
};

TEST_F(FallbackHandoffNamed, ScriptNameIsTheTickCountAndTheProcessIdInHex) {
    FixedTickRun run =
        runWithFixedTickCount(binPath(L"Schemora.exe"), quoteArg(file), layout.env(), FIXED_TICK, nullptr, nullptr);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    // With the real tick count the script would have another name, and the checks below would fail
    // without showing why.
    ASSERT_TRUE(run.tickReplaced) << "the program's call to GetTickCount was not intercepted";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    std::wstring name = handoffScriptName(FIXED_TICK, run.processId);
    // The script is spelled out here instead of coming from handoffScriptFor, so the format is
    // checked independently of that helper. The three bytes of "abc" fill one base64 group, YWJj.
    // The eight bytes of "prova.er" make two full groups and leave two bytes over, hence the
    // single "=" at the end of cHJvdmEuZXI=.
    EXPECT_EQ(readFileOr(layout.dataFolder() + L"\\" + name, "<missing>"),
              "erFileEsterno({\"nome64\":\"cHJvdmEuZXI=\",\"dati\":\"YWJj\"});\r\n");
    EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile()) + "#apri=" + utf8(name)));
}

TEST_F(FallbackHandoffNamed, ScriptThatCannotBeWrittenLeavesTheUrlWithoutFragment) {
    ScriptFolderBlock block = {layout.dataFolder(), std::wstring()};
    ASSERT_TRUE(makeDirs(layout.dataFolder()));
    FixedTickRun run = runWithFixedTickCount(binPath(L"Schemora.exe"), quoteArg(file), layout.env(), FIXED_TICK,
                                             blockScriptPath, &block);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.tickReplaced) << "the program's call to GetTickCount was not intercepted";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    EXPECT_TRUE(isDirectoryPath(block.blocked));
    // The folder is the only entry, so the program did not retry under a second name. The substr
    // drops the data folder and the backslash after it, leaving the bare name.
    EXPECT_EQ(scriptEntriesIn(layout.dataFolder()),
              std::vector<std::wstring>{block.blocked.substr(layout.dataFolder().size() + 1)});
    // The page still opens, without the file.
    EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, fileUrlOf(layout.pageFile())));
}

}  // namespace
