// The command line a browser receives: "<browser>" --app="<file URL of the exported page>", with
// the page's path percent-encoded from UTF-8, for local and network data folders.
#include "fallback_support.h"

#include <gtest/gtest.h>

#include <ctype.h>

namespace {

void runExpectingSuccess(const ChildEnv& env, const std::wstring& arguments = L"") {
    RunResult run = runSchemora(arguments, env);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << utf8(run.boxes.empty() ? L"" : run.boxes[0].text);
}

class FallbackCommandLine : public IsolatedBrowserSearch {};

size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        count++;
    return count;
}

TEST_F(FallbackCommandLine, DataFolderWithSpaceAndAccentIsPercentEncoded) {
    FallbackLayout layout;
    std::wstring base = layout.dir / L"dati utente \u00e8~_-.x";
    ASSERT_TRUE(makeDirs(base));
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(edge));
    ChildEnv env = layout.env().with(L"LOCALAPPDATA", base);
    runExpectingSuccess(env);

    std::string log = awaitBrowserLog(edge);
    std::string url = fileUrlOf(pageFileOf(base));
    EXPECT_EQ(log, appCommandLine(edge, url));
    // The pieces that the encoding must show, independently of the scratch folder's own path.
    const std::string TAIL = "/dati%20utente%20%C3%A8~_-.x/Schemora/Schemora.html\"\n";
    ASSERT_GE(log.size(), TAIL.size());
    EXPECT_EQ(log.substr(log.size() - TAIL.size()), TAIL);
    size_t start = log.find("--app=\"file:///");
    ASSERT_NE(start, std::string::npos);
    std::string drive = log.substr(start + 15, 3);  // "C:/"
    EXPECT_TRUE(isalpha((unsigned char)drive[0]) && drive.substr(1) == ":/") << drive;
    EXPECT_EQ(log.find('\\', start), std::string::npos) << "a backslash was left in the URL";
}

TEST_F(FallbackCommandLine, NetworkDataFolderNamesTheServerAsTheUrlHost) {
    NetworkFolder network;
    if (!network.usable()) GTEST_SKIP() << utf8(network.whyNot());
    FallbackLayout layout;
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(edge));
    ChildEnv env = layout.env().with(L"LOCALAPPDATA", network.path());
    runExpectingSuccess(env);

    // \\server\share\dati\Schemora\Schemora.html -> file://server/share/dati/Schemora/Schemora.html
    std::string expected = "file://" + utf8(network.path().substr(2)) + "/Schemora/Schemora.html";
    for (char& c : expected)
        c = c == '\\' ? '/' : c;
    EXPECT_EQ(awaitBrowserLog(edge), appCommandLine(edge, expected));
    EXPECT_TRUE(readFileOr(pageFileOf(network.path())) == embeddedPageOf(binPath(L"Schemora.exe")));
}

// The longest data folder there can be: a base folder of 259 characters (the most the program
// takes from LOCALAPPDATA), all but the scratch folder's path made of characters of three and four
// UTF-8 bytes, each of whose bytes becomes an escape. Its URL stays far below the URL's bound (the
// bound cannot be reached through the data folder), and the command line and the fragment fit.
TEST_F(FallbackCommandLine, LongestDataFolderOfMultiByteCharactersFits) {
    FallbackLayout layout;
    // On Windows a program without long-path support cannot create folders past MAX_PATH - 12
    // characters, nor files past MAX_PATH - 1: leave room for "\Schemora\apri-....js".
    const size_t LENGTH = runningUnderWine() ? 259 : 229;
    std::wstring base = layout.dir.path();
    ASSERT_LT(base.size() + 10, LENGTH);
    size_t euros = 0;
    size_t faces = 0;
    // Folders of at most 80 characters (240 UTF-8 bytes), since Linux limits a name to 255 bytes;
    // none of them empty, so the path never ends in a separator.
    while (base.size() < LENGTH) {
        size_t room = LENGTH - base.size() - 1;
        size_t take = room > 80 ? 80 : room;
        if (room - take == 1) take--;
        std::wstring component;
        if (faces == 0 && take >= 2) {
            component += L"\U0001F600";  // a surrogate pair: 4 UTF-8 bytes
            faces++;
        }
        for (; component.size() < take; euros++)
            component += L"\u20ac";
        base += L"\\" + component;
        ASSERT_TRUE(makeDirs(base)) << "cannot create a folder of " << base.size() << " characters";
    }
    ASSERT_EQ(base.size(), LENGTH);
    std::wstring edge = layout.programFilesX86 + EDGE_UNDER_FOLDER;
    ASSERT_TRUE(placeBrowserDouble(edge));
    std::wstring file = layout.dir / L"prova.er";
    ASSERT_TRUE(writeFile(file, "abc"));
    ChildEnv env = layout.env().with(L"LOCALAPPDATA", base);
    runExpectingSuccess(env, quoteArg(file));

    std::vector<std::wstring> scripts = scriptEntriesIn(dataFolderOf(base));
    ASSERT_EQ(scripts.size(), 1u);
    std::string url = fileUrlOf(pageFileOf(base));
    std::string log = awaitBrowserLog(edge);
    EXPECT_EQ(log, appCommandLine(edge, url + "#apri=" + utf8(scripts[0])));
    EXPECT_EQ(countOf(log, "%E2%82%AC"), euros);
    EXPECT_EQ(countOf(log, "%F0%9F%98%80"), faces);
}

}  // namespace
