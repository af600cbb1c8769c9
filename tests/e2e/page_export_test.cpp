// The Windows half of the page check in a real browser (tests/page/check_page_in_chromium.py):
// Schemora.exe is started with a schema file whose name has accents, falls back to a browser
// double installed as Edge, and leaves in its data folder what a real browser would open, the
// exported page and the hand-off script named in the URL's fragment. The Linux half opens that
// page in headless Chromium and reads what the page made of the file.
//
// It does nothing unless SCHEMORA_PAGE_EXPORT_DIR names the folder to produce into (a Windows
// path, or a Linux path, which is taken as Z: + the path). The folder then holds:
//   input\città è.er                          the schema file given on the command line
//   profilo è\Schemora\                       the data folder: Schemora.html, apri-....js
//   pf\Microsoft\Edge\Application\msedge.exe  the browser double; its .log holds the command line
//   expected-name.txt, expected-content.bin   what the page must show: the base name in UTF-8
//                                             and the file's bytes
#include "harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const wchar_t EXPORT_DIR_VARIABLE[] = L"SCHEMORA_PAGE_EXPORT_DIR";
const wchar_t SCHEMA_NAME[] = L"citt\u00e0 \u00e8.er";

// A schema (the page's .er format, JSON in UTF-8) with accents, Windows line ends, and characters
// that HTML must escape.
const char SCHEMA_TEXT[] =
    "{\"formato\": \"schemora-er\", \"versione\": 1,\r\n"
    " \"entita\": [{\"id\": \"e1\", \"nome\": \"Citt\xc3\xa0 <pi\xc3\xb9> & \xc2\xabprova\xc2\xbb\", \"x\": 40, \"y\": 40,\r\n"
    "   \"attributi\": [{\"id\": \"a1\", \"nome\": \"perch\xc3\xa9 \xe2\x82\xac\", \"min\": 1, \"max\": 1}],\r\n"
    "   \"identificatore\": {\"attributi\": [\"a1\"], \"relazioni\": []}}],\r\n"
    " \"relazioni\": [], \"generalizzazioni\": []}\r\n";

std::wstring exportFolder() {
    wchar_t value[2048];
    DWORD length = GetEnvironmentVariableW(EXPORT_DIR_VARIABLE, value, 2048);
    if (length == 0 || length >= 2048) return std::wstring();
    std::wstring folder(value, length);
    if (folder[0] == L'/') {
        for (wchar_t& c : folder) {
            if (c == L'/') c = L'\\';
        }
        folder = L"Z:" + folder;
    }
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

// The browser is started and not waited for, so its log may come a moment after the exit.
std::string waitForLogLine(const std::wstring& log) {
    std::string text;
    for (int attempt = 0; attempt < 300; attempt++) {
        if (readFile(log, &text) && !text.empty() && text.back() == '\n') return text;
        Sleep(50);
    }
    return text;
}

bool isLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return !text.empty();
}

}  // namespace

TEST(PageExport, FallbackLeavesPageAndScriptForTheBrowser) {
    const std::wstring folder = exportFolder();
    if (folder.empty()) GTEST_SKIP() << "set SCHEMORA_PAGE_EXPORT_DIR to produce the page check's files";
    ASSERT_TRUE(isDirectoryPath(folder)) << utf8(folder) << " is not a folder";

    const std::wstring input = folder + L"\\input";
    const std::wstring local = folder + L"\\profilo \u00e8";
    const std::wstring temp = folder + L"\\temp";
    const std::wstring programFiles = folder + L"\\pf";
    const std::wstring edgeFolder = programFiles + L"\\Microsoft\\Edge\\Application";
    const std::wstring edge = edgeFolder + L"\\msedge.exe";
    const std::wstring dataFolder = local + L"\\Schemora";
    // Nothing from an earlier run may stand in for this one's output.
    for (const std::wstring& old : {input, local, temp, programFiles})
        removeTree(old);
    DeleteFileW((folder + L"\\expected-name.txt").c_str());
    DeleteFileW((folder + L"\\expected-content.bin").c_str());

    ASSERT_TRUE(makeDirs(input));
    ASSERT_TRUE(makeDirs(local));
    ASSERT_TRUE(makeDirs(temp));
    ASSERT_TRUE(makeDirs(edgeFolder));
    ASSERT_TRUE(CopyFileW(binPath(L"browser-double.exe").c_str(), edge.c_str(), FALSE));
    const std::string content(SCHEMA_TEXT);
    const std::wstring schema = input + L"\\" + SCHEMA_NAME;
    ASSERT_TRUE(writeFile(schema, content));

    RunResult run = runProgram(binPath(L"Schemora.exe"), quoteArg(schema), isolatedEnv(local, temp, programFiles));
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    for (const MessageBoxSeen& box : run.boxes)
        ADD_FAILURE() << "message box: " << utf8(box.text);
    ASSERT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.exitCode, 0u);

    // "<edge>" --app="file:///<data folder>/Schemora.html#apri=apri-<12 hex digits>.js"
    const std::string log = waitForLogLine(edge + L".log");
    ASSERT_FALSE(log.empty()) << "the browser double was not started";
    ASSERT_EQ(log.find('\n'), log.size() - 1) << "the browser was started more than once:\n" << log;
    const std::string line = log.substr(0, log.size() - 1);
    const std::string head = "\"" + utf8(edge) + "\" --app=\"file:///";
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    ASSERT_EQ(line.back(), '"') << line;
    const size_t fragment = line.find("#apri=");
    ASSERT_NE(fragment, std::string::npos) << "the URL has no hand-off fragment: " << line;
    const std::string scriptName = line.substr(fragment + 6, line.size() - fragment - 7);
    ASSERT_EQ(scriptName.size(), 20u) << line;
    EXPECT_EQ(scriptName.compare(0, 5, "apri-"), 0) << scriptName;
    EXPECT_TRUE(isLowerHex(scriptName.substr(5, 12))) << scriptName;
    EXPECT_EQ(scriptName.substr(17), ".js");

    EXPECT_TRUE(pathExists(dataFolder + L"\\Schemora.html"));
    EXPECT_TRUE(pathExists(dataFolder + L"\\" + wide(scriptName))) << "no " << scriptName << " beside the page";

    ASSERT_TRUE(writeFile(folder + L"\\expected-name.txt", utf8(SCHEMA_NAME)));
    ASSERT_TRUE(writeFile(folder + L"\\expected-content.bin", content));
}
