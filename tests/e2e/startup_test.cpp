// The start-up sequence end to end: the data folder, the command line and its file, the loader
// library and the crash guard. Each run has its own data folder, temporary folder and a browser
// double installed as Microsoft Edge, which records the page URL that the fallback hands over.
#include "fallback_support.h"
#include "launcher_support.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

const char* const DATA_FOLDER_MESSAGE =
    "Non riesco a preparare la cartella dei dati dell'utente.\n"
    "Controlla di avere spazio libero sul disco e riprova.";
const std::wstring LOADER_RELATIVE_PATH = loaderRelativePath(binPath(L"Schemora.exe"));

std::string readFailureMessage(const std::wstring& path) {
    return "Non riesco a leggere il file:\n" + utf8(path) +
           "\n\nSchemora si apre senza; il file si può aprire con il pulsante Apri.";
}

// A run with the browser double in place.
class StartupRun : public ::testing::Test {
protected:
    void SetUp() override {
        edge_ = edgeDouble_.install(folders_.programFiles());
        ASSERT_FALSE(edge_.empty());
    }

    RunResult start(const std::wstring& exe, const std::wstring& arguments, const ChildEnv& env) {
        RunResult run = runProgram(exe, arguments, env);
        EXPECT_TRUE(run.started) << utf8(exe);
        EXPECT_FALSE(run.timedOut);
        return run;
    }
    RunResult start(const std::wstring& arguments = std::wstring()) {
        return start(binPath(L"Schemora.exe"), arguments, folders_.env());
    }

    // The one line that the double logged: the page of the data folder, with the hand-off
    // script's fragment when `script` is not empty.
    void expectPageOpened(const std::wstring& script) {
        std::vector<std::string> lines = browserLogLines(edge_);
        ASSERT_EQ(lines.size(), 1u) << "browser starts";
        const std::string& line = lines[0];
        std::string start = "\"" + utf8(edge_) + "\" --app=\"file:///";
        std::string end = script.empty() ? "/Schemora.html\"" : "/Schemora.html#apri=" + utf8(script) + "\"";
        EXPECT_EQ(line.compare(0, start.size(), start), 0) << line;
        EXPECT_TRUE(line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
            << line;
        if (script.empty()) EXPECT_EQ(line.find("#apri="), std::string::npos) << line;
    }

    std::vector<std::wstring> scriptsInDataFolder() { return filesMatching(folders_.dataFolder(), L"apri-*.js"); }

    RunFolders folders_;
    EdgeDouble edgeDouble_;
    std::wstring edge_;
};

//--- no usable data folder

struct UnusableFolders {
    const char* name;
    const wchar_t* localAppData;  // relative to the scratch folder
    const wchar_t* temp;
};

void PrintTo(const UnusableFolders& unusable, std::ostream* out) {
    *out << unusable.name;
}

const UnusableFolders UNUSABLE_FOLDERS[] = {
    {"BothNameFiles", L"un-file", L"altro-file"},
    {"BothUnderMissingFolders", L"manca\\locale", L"manca\\temporanea"},
    {"FileAndMissingFolder", L"un-file", L"manca\\temporanea"},
};

class StartupDataFolder : public StartupRun, public ::testing::WithParamInterface<UnusableFolders> {};

TEST_P(StartupDataFolder, UnusableInBothPlacesEndsTheRunWithItsMessage) {
    const UnusableFolders& unusable = GetParam();
    ASSERT_TRUE(writeFile(folders_ / L"un-file", "x"));
    ASSERT_TRUE(writeFile(folders_ / L"altro-file", "x"));
    std::wstring local = folders_ / unusable.localAppData;
    std::wstring temp = folders_ / unusable.temp;

    RunResult run = start(binPath(L"Schemora.exe"), L"", isolatedEnv(local, temp, folders_.programFiles()));
    expectOneBox(run, DATA_FOLDER_MESSAGE);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_FALSE(pathExists(local + L"\\Schemora"));
    EXPECT_FALSE(pathExists(temp + L"\\Schemora"));
    EXPECT_FALSE(pathExists(folders_ / L"manca")) << "a missing parent folder was created";
    EXPECT_TRUE(browserLogLines(edge_).empty());
}

INSTANTIATE_TEST_SUITE_P(, StartupDataFolder, ::testing::ValuesIn(UNUSABLE_FOLDERS),
                         [](const ::testing::TestParamInfo<UnusableFolders>& info) {
                             return std::string(info.param.name);
                         });

// A file named "Schemora" in LOCALAPPDATA: the temporary folder takes the data instead.
TEST_F(StartupRun, FileInTheWayOfTheFirstPlaceUsesTheTemporaryFolder) {
    ASSERT_TRUE(writeFile(folders_.dataFolder(), "not a folder"));
    RunResult run = start();
    EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(isDirectoryPath(folders_.temp() + L"\\Schemora"));
    EXPECT_TRUE(pathExists(folders_.temp() + L"\\Schemora\\Schemora.html"));
    EXPECT_TRUE(pathExists(folders_.temp() + L"\\Schemora" + LOADER_RELATIVE_PATH));
    EXPECT_EQ(readFileOr(folders_.dataFolder()), "not a folder");
    expectPageOpened(L"");
}

//--- a file argument that cannot be read

enum class Unreadable { Missing, Folder, Locked };

struct UnreadableFile {
    const char* name;
    Unreadable kind;
    const wchar_t* relativePath;  // under the scratch folder, as written on the command line
};

void PrintTo(const UnreadableFile& file, std::ostream* out) {
    *out << file.name;
}

const UnreadableFile UNREADABLE_FILES[] = {
    // Mixed separators and letters outside ASCII reach the message as they were given.
    {"Missing", Unreadable::Missing, L"/cartella mancante/schema è.er"},
    {"Folder", Unreadable::Folder, L"\\una cartella.er"},
    {"LockedAgainstReading", Unreadable::Locked, L"\\bloccato.er"},
};

class StartupUnreadableFile : public StartupRun, public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(StartupUnreadableFile, IsReportedAndThePageOpensWithoutIt) {
    const UnreadableFile& file = GetParam();
    std::wstring path = folders_.scratch().path() + file.relativePath;
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (file.kind == Unreadable::Folder) ASSERT_TRUE(makeDirs(path));
    if (file.kind == Unreadable::Locked) {
        ASSERT_TRUE(writeFile(path, "{}"));
        lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }

    RunResult run = start(quoteArg(path));
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    expectOneBox(run, readFailureMessage(path));
    EXPECT_EQ(run.exitCode, 0u);
    expectPageOpened(L"");
    EXPECT_TRUE(scriptsInDataFolder().empty());
}

INSTANTIATE_TEST_SUITE_P(, StartupUnreadableFile, ::testing::ValuesIn(UNREADABLE_FILES),
                         [](const ::testing::TestParamInfo<UnreadableFile>& info) {
                             return std::string(info.param.name);
                         });

//--- the command line

// Splits a hand-off script into its two decoded fields.
bool readHandoffScript(const std::string& script, std::string* name, std::string* data) {
    const std::string HEAD = "erFileEsterno({\"nome64\":\"";
    const std::string MIDDLE = "\",\"dati\":\"";
    const std::string TAIL = "\"});\r\n";
    if (script.compare(0, HEAD.size(), HEAD) != 0 || script.size() < HEAD.size() + MIDDLE.size() + TAIL.size() ||
        script.compare(script.size() - TAIL.size(), TAIL.size(), TAIL) != 0) {
        return false;
    }
    size_t middle = script.find(MIDDLE, HEAD.size());
    if (middle == std::string::npos) return false;
    return decodeBase64(script.substr(HEAD.size(), middle - HEAD.size()), name) &&
           decodeBase64(script.substr(middle + MIDDLE.size(), script.size() - TAIL.size() - middle - MIDDLE.size()),
                        data);
}

bool isScriptName(const std::wstring& name) {
    if (name.size() != 20 || name.compare(0, 5, L"apri-") != 0 || name.compare(17, 3, L".js") != 0) return false;
    for (size_t i = 5; i < 17; i++) {
        if (!iswdigit(name[i]) && (name[i] < L'a' || name[i] > L'f')) return false;
    }
    return true;
}

class StartupCommandLine : public StartupRun {
protected:
    // Runs with these arguments and expects no message and a page without a file.
    void expectNoFile(const std::wstring& arguments) {
        RunResult run = start(arguments);
        EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
        EXPECT_EQ(run.exitCode, 0u);
        expectPageOpened(L"");
        EXPECT_TRUE(scriptsInDataFolder().empty());
    }

    // Runs with these arguments and expects the page to receive this file.
    void expectFile(const std::wstring& arguments, const std::string& baseName, const std::string& bytes) {
        RunResult run = start(arguments);
        EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
        EXPECT_EQ(run.exitCode, 0u);
        std::vector<std::wstring> scripts = scriptsInDataFolder();
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_TRUE(isScriptName(scripts[0])) << utf8(scripts[0]);
        expectPageOpened(scripts[0]);
        std::string script;
        ASSERT_TRUE(readFile(folders_.dataFolder() + L"\\" + scripts[0], &script));
        std::string name;
        std::string data;
        ASSERT_TRUE(readHandoffScript(script, &name, &data)) << script;
        EXPECT_EQ(name, baseName);
        EXPECT_EQ(data, bytes);
    }
};

TEST_F(StartupCommandLine, NoArgumentOpensThePageAlone) {
    expectNoFile(L"");
}

TEST_F(StartupCommandLine, EmptyArgumentCountsAsNone) {
    expectNoFile(L"\"\"");
}

TEST_F(StartupCommandLine, OneFileReachesThePage) {
    std::wstring path = folders_ / L"schemi di prova\\biblioteca.er";
    ASSERT_TRUE(makeDirs(folders_ / L"schemi di prova"));
    ASSERT_TRUE(writeFile(path, "{\"entita\":[\"Libro\",\"Autore\"]}"));
    expectFile(quoteArg(path), "biblioteca.er", "{\"entita\":[\"Libro\",\"Autore\"]}");
}

TEST_F(StartupCommandLine, OnlyTheFirstOfSeveralArgumentsIsUsed) {
    std::wstring first = folders_ / L"primo è.er";
    std::wstring second = folders_ / L"secondo.er";
    ASSERT_TRUE(writeFile(first, "contenuto del primo"));
    ASSERT_TRUE(writeFile(second, "contenuto del secondo"));
    // The third one does not exist: were it read, its message would show.
    expectFile(quoteArg(first) + L" " + quoteArg(second) + L" " + quoteArg(folders_ / L"terzo-mancante.er"),
               "primo è.er", "contenuto del primo");
}

//--- the loader library cannot be written

struct LoaderInTheWay {
    const char* name;
    DWORD shareMode;  // of the test's own handle on the loader file
};

void PrintTo(const LoaderInTheWay& loader, std::ostream* out) {
    *out << loader.name;
}

const LoaderInTheWay LOADERS_IN_THE_WAY[] = {
    {"HeldWithoutSharing", 0},
    {"HeldSharedForReadingOnly", FILE_SHARE_READ},
};

class StartupLoader : public StartupRun, public ::testing::WithParamInterface<LoaderInTheWay> {};

// The file in the way is a working loader of another build (the same library with a byte more),
// and the stand-in runtime stands ready with its journal: a host started on that file in spite of
// the failed write would reach the runtime, whose journal would then exist.
TEST_P(StartupLoader, ThatCannotBeWrittenGoesStraightToTheBrowser) {
    std::wstring path = folders_.dataFolder() + LOADER_RELATIVE_PATH;
    ASSERT_TRUE(makeDirs(path.substr(0, path.find_last_of(L'\\'))));
    std::string content;
    ASSERT_TRUE(readFile(buildPath(L"loader\\WebView2Loader.dll"), &content));
    content += '\0';
    ASSERT_TRUE(writeFile(path, content));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, GetParam().shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    if (GetParam().shareMode & FILE_SHARE_READ) {
        // Loadable as it is held, so the journal's absence shows that the host was skipped.
        HMODULE loadable = LoadLibraryW(path.c_str());
        EXPECT_NE(loadable, nullptr) << GetLastError();
        if (loadable != nullptr) FreeLibrary(loadable);
    }

    std::wstring journal = folders_ / L"journal.txt";
    ChildEnv env = folders_.env();
    env.with(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", standinRuntimeFolder()).with(L"SCHEMORA_STANDIN_JOURNAL", journal);
    RunResult run = start(binPath(L"Schemora.exe"), L"", env);
    CloseHandle(held);
    EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
    EXPECT_EQ(run.exitCode, 0u);
    expectPageOpened(L"");
    EXPECT_EQ(readFileOr(path), content) << "the loader file was changed";
    EXPECT_FALSE(pathExists(journal)) << "the host ran: " << readFileOr(journal);
}

INSTANTIATE_TEST_SUITE_P(, StartupLoader, ::testing::ValuesIn(LOADERS_IN_THE_WAY),
                         [](const ::testing::TestParamInfo<LoaderInTheWay>& info) {
                             return std::string(info.param.name);
                         });

//--- the crash guard

struct FaultingLoader {
    const char* name;
    const wchar_t* library;  // a test build of the stand-in loader, which faults inside the host
    DWORD exceptionCode;
};

void PrintTo(const FaultingLoader& loader, std::ostream* out) {
    *out << loader.name;
}

// A stack overflow leaves the faulting thread almost no stack: the fallback must not need it.
const FaultingLoader FAULTING_LOADERS[] = {
    {"AccessViolation", L"WebView2Loader-faulting.dll", (DWORD)EXCEPTION_ACCESS_VIOLATION},
    {"StackOverflow", L"WebView2Loader-overflowing.dll", (DWORD)EXCEPTION_STACK_OVERFLOW},
};

// A copy of Schemora.exe whose RCDATA 102 is `library`.
std::wstring copyWithLoader(const RunFolders& folders, const wchar_t* library) {
    std::string loader;
    EXPECT_TRUE(readFile(standinLoaderPath(library), &loader)) << utf8(library);
    std::wstring exe = folders / L"Schemora.exe";
    EXPECT_TRUE(copyWithRcData(binPath(L"Schemora.exe"), exe, 102, &loader));
    EXPECT_EQ(readRcDataOf(exe, 102), loader);
    return exe;
}

class StartupCrashGuard : public StartupRun, public ::testing::WithParamInterface<FaultingLoader> {
protected:
    void SetUp() override {
        StartupRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exe_ = copyWithLoader(folders_, GetParam().library);
    }

    std::wstring exe_;
};

TEST_P(StartupCrashGuard, FaultInTheHostRunsTheFallbackOnceAndEndsWithTheFault) {
    RunResult run = start(exe_, L"", folders_.env());
    EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
    EXPECT_EQ(run.exitCode, GetParam().exceptionCode);
    expectPageOpened(L"");
}

TEST_P(StartupCrashGuard, FallbackAfterAFaultStillCarriesTheFile) {
    std::wstring file = folders_ / L"dopo il guasto.er";
    ASSERT_TRUE(writeFile(file, "abc"));
    RunResult run = start(exe_, quoteArg(file), folders_.env());
    EXPECT_TRUE(run.boxes.empty()) << describeBoxes(run);
    EXPECT_EQ(run.exitCode, GetParam().exceptionCode);
    std::vector<std::wstring> scripts = scriptsInDataFolder();
    ASSERT_EQ(scripts.size(), 1u);
    expectPageOpened(scripts[0]);
}

INSTANTIATE_TEST_SUITE_P(, StartupCrashGuard, ::testing::ValuesIn(FAULTING_LOADERS),
                         [](const ::testing::TestParamInfo<FaultingLoader>& info) {
                             return std::string(info.param.name);
                         });

// A fault on another thread claims the fallback while the host's own call returns normally: the
// run still ends only after the fallback, here with its message answered, and with the fault's
// code. With no browser and no handler for HTML files, the fallback ends in that message; the
// stand-in returns as soon as the message is on screen.
class StartupCrashGuardOnAnotherThread : public IsolatedBrowserSearch {};

TEST_F(StartupCrashGuardOnAnotherThread, NormalEndWaitsForTheGuardsFallback) {
    if (htmlHandlerMayExist()) GTEST_SKIP() << "a handler for .html files is registered here";
    RunFolders folders;
    std::wstring exe = copyWithLoader(folders, L"WebView2Loader-faulting-thread.dll");
    RunResult run = runProgram(exe, L"", folders.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    expectOneBox(run,
                 "Non trovo un browser con cui aprire l'editor.\n"
                 "Installa Microsoft Edge, Google Chrome o Firefox e riprova.");
    EXPECT_EQ(run.exitCode, (DWORD)EXCEPTION_ACCESS_VIOLATION);
}

}  // namespace
