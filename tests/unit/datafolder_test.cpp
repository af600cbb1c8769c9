// The data folder and its housekeeping, on real folders. prepareDataFolder reads the process's own
// environment: each case sets LOCALAPPDATA, TMP and TEMP (GetTempPathW follows TMP, then TEMP)
// and the fixture puts them back.
#include "workspace/datafolder.h"

#include "launcher/primitives.h"

#include "harness.h"
#include "system_support.h"

#include <gtest/gtest.h>

// Fills a DataFolder directly, so the sweep, loader and export tests can aim at a scratch folder
// without going through prepareDataFolder and the environment. A path longer than
// DATA_FOLDER_CAPACITY - 1 would be cut without notice.
static DataFolder dataFolderAt(const std::wstring& path) {
    // The zeroing matters: wstring::copy writes no terminator, so the zeros left behind the copied
    // characters end the string.
    DataFolder folder = {};
    path.copy(folder.path, DATA_FOLDER_CAPACITY - 1);
    return folder;
}

//--- prepareDataFolder

struct Folders {
    std::wstring dir;    // the scratch folder that holds the other two
    std::wstring local;  // an existing folder, for LOCALAPPDATA
    std::wstring temp;   // an existing folder, named by TMP and TEMP
};

// SetUp points only the temp variables at the scratch folder. LOCALAPPDATA is left to each case,
// which must set or unset it before calling prepareDataFolder, or the machine's real value would
// take part.
class PrepareDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.dir = dir_.path();
        folders_.local = dir_ / L"local";
        folders_.temp = dir_ / L"temp";
        ASSERT_TRUE(makeDirs(folders_.local));
        ASSERT_TRUE(makeDirs(folders_.temp));
        // Both variables get the same folder, so the result of GetTempPathW does not depend on
        // which of the two it takes.
        setEnv(L"TMP", folders_.temp);
        setEnv(L"TEMP", folders_.temp);
    }
    // Some cases build folders deeper than MAX_PATH.
    void TearDown() override { removeLongTree(dir_.path()); }

    // Constructed with the fixture, so before SetUp changes TMP and TEMP. Being the first member
    // it is also destroyed last, after the scratch folder's object.
    SavedEnvironment saved_{L"LOCALAPPDATA", L"TMP", L"TEMP"};
    ScratchDir dir_{L"datafolder"};
    Folders folders_;
};

// One row of the choice test. arrange is a plain function pointer, so its lambdas can capture
// nothing and get the scratch paths as an argument; it runs in the test body, after SetUp has
// created both folders.
struct FolderCase {
    const char* name;
    // Sets the environment; returns the DataFolder expected, or nothing when preparing must fail.
    std::wstring (*arrange)(const Folders& folders);
};

// The rows go from LOCALAPPDATA being used, through the reasons to fall back to the temp folder,
// to the cases where neither will do. An empty string returned by arrange stands for failure.
const FolderCase FOLDER_CASES[] = {
    {"LocalAppDataComesFirst",
     [](const Folders& f) -> std::wstring {
         setEnv(L"LOCALAPPDATA", f.local);
         return f.local + L"\\Schemora";
     }},
    {"LocalAppDataUnset",
     [](const Folders& f) -> std::wstring {
         unsetEnv(L"LOCALAPPDATA");
         return f.temp + L"\\Schemora";  // GetTempPathW's trailing separator is gone
     }},
    {"LocalAppDataEmpty",
     [](const Folders& f) -> std::wstring {
         setEnv(L"LOCALAPPDATA", L"");
         return f.temp + L"\\Schemora";
     }},
    {"LocalAppDataOf260Characters",
     [](const Folders& f) -> std::wstring {
         // The folder exists, so only the length refuses it.
         std::wstring base = pathOfLength(f.local, 260);
         // The long folder is really created, so its absence cannot be what sends the choice to
         // temp. 260 characters is the first refused length: 259 is accepted by
         // LocalAppDataOf259CharactersStillCounts.
         EXPECT_TRUE(makeLongDirs(base));
         setEnv(L"LOCALAPPDATA", base);
         return f.temp + L"\\Schemora";
     }},
    {"LocalAppDataOf300Characters",
     [](const Folders& f) -> std::wstring {
         // No folder is created here, unlike the row with 260 characters: this one only shows that
         // a value well past the limit leads to the fallback and not to a cut path.
         setEnv(L"LOCALAPPDATA", pathOfLength(f.local, 300));
         return f.temp + L"\\Schemora";
     }},
    {"LocalAppDataMissingFolder",
     [](const Folders& f) -> std::wstring {
         setEnv(L"LOCALAPPDATA", f.dir + L"\\assente");  // only one level is ever created
         return f.temp + L"\\Schemora";
     }},
    {"LocalAppDataWithATrailingBackslash",
     [](const Folders& f) -> std::wstring {
         // The expected path has one backslash before Schemora, so the separator at the end of the
         // value must be dropped before the name is joined on.
         setEnv(L"LOCALAPPDATA", f.local + L"\\");
         return f.local + L"\\Schemora";
     }},
    {"LocalAppDataWithATrailingSlash",
     [](const Folders& f) -> std::wstring {
         // A forward slash at the end counts as a separator too, and the joined path has a
         // backslash in its place.
         setEnv(L"LOCALAPPDATA", f.local + L"/");
         return f.local + L"\\Schemora";
     }},
    {"TwoTrailingSeparatorsLoseOnlyTheLast",
     [](const Folders& f) -> std::wstring {
         // The literal is two backslashes. One is dropped and one is added with the name, so
         // "local\\" becomes "local\" and then "local\\Schemora": the value is not normalised any
         // further.
         setEnv(L"LOCALAPPDATA", f.local + L"\\\\");
         return f.local + L"\\\\Schemora";
     }},
    {"FileNamedSchemoraRefusesLocalAppData",
     [](const Folders& f) -> std::wstring {
         // A file already holds the name, so no folder can be created there. Finding that
         // something exists is not enough; it must be a folder, or the choice moves on to temp.
         EXPECT_TRUE(writeFile(f.local + L"\\Schemora", "not a folder"));
         setEnv(L"LOCALAPPDATA", f.local);
         return f.temp + L"\\Schemora";
     }},
    {"NeitherFolderExists",
     [](const Folders& f) -> std::wstring {
         setEnv(L"LOCALAPPDATA", f.dir + L"\\assente");
         // GetTempPathW does not check that the folder exists, so the missing parent shows only
         // when Schemora is to be created inside it.
         setEnv(L"TMP", f.dir + L"\\assente-anche");
         setEnv(L"TEMP", f.dir + L"\\assente-anche");
         return std::wstring();
     }},
    {"NoLocalAppDataAndTempTooLong",
     [](const Folders& f) -> std::wstring {
         unsetEnv(L"LOCALAPPDATA");
         // With LOCALAPPDATA unset, temp is the only candidate left, and its length alone must
         // lead to a clean failure instead of a truncated path.
         setEnv(L"TMP", pathOfLength(f.temp, 300));
         setEnv(L"TEMP", pathOfLength(f.temp, 300));
         return std::wstring();
     }},
    {"FilesNamedSchemoraInBoth",
     [](const Folders& f) -> std::wstring {
         EXPECT_TRUE(writeFile(f.local + L"\\Schemora", "not a folder"));
         EXPECT_TRUE(writeFile(f.temp + L"\\Schemora", "not a folder"));
         setEnv(L"LOCALAPPDATA", f.local);
         return std::wstring();
     }},
};

// Adds the table row to the fixture by a second base, so the TEST_F cases on PrepareDataFolder
// itself stay free of parameters.
class PrepareDataFolderChoice : public PrepareDataFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PrepareDataFolderChoice, PicksTheExpectedFolder) {
    // arrange must run before prepareDataFolder: it sets the variables and creates the obstacles
    // that the call is to meet.
    const std::wstring expected = GetParam().arrange(folders_);
    DataFolder folder = {};
    const bool prepared = prepareDataFolder(&folder);
    if (expected.empty()) {
        EXPECT_FALSE(prepared) << "prepared " << utf8(folder.path);
        return;
    }
    ASSERT_TRUE(prepared);
    EXPECT_EQ(utf8(folder.path), utf8(expected));
    EXPECT_TRUE(isDirectoryPath(expected));
    // The candidate not chosen gets no folder.
    if (expected.compare(0, folders_.temp.size(), folders_.temp) == 0) {
        // The expected path starts with the temp folder, so LOCALAPPDATA was passed over. The
        // check asks for a directory and not for mere existence, because some rows put a file
        // named Schemora here on purpose.
        EXPECT_FALSE(isDirectoryPath(folders_.local + L"\\Schemora"));
    } else {
        EXPECT_FALSE(pathExists(folders_.temp + L"\\Schemora"));
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Candidates, PrepareDataFolderChoice, ::testing::ValuesIn(FOLDER_CASES),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The longest accepted value: 259 characters and a terminator fill MAX_PATH (260). Joining
// "\Schemora" adds 9 and gives 268, past the classic limit, so the test is skipped where the
// process cannot use such paths.
TEST_F(PrepareDataFolder, LocalAppDataOf259CharactersStillCounts) {
    const std::wstring base = pathOfLength(folders_.local, 259);
    ASSERT_TRUE(makeLongDirs(base));
    if (!plainLongPathWorks(base)) GTEST_SKIP() << "this process cannot use paths longer than MAX_PATH";
    setEnv(L"LOCALAPPDATA", base);
    DataFolder folder = {};
    ASSERT_TRUE(prepareDataFolder(&folder));
    EXPECT_EQ(utf8(folder.path), utf8(base + L"\\Schemora"));
    EXPECT_TRUE(isDirectoryPath(base + L"\\Schemora"));
}

// The file inside must survive: an existing folder is taken as it is, neither emptied nor created
// anew.
TEST_F(PrepareDataFolder, ExistingFolderIsAccepted) {
    ASSERT_TRUE(makeDirs(folders_.local + L"\\Schemora"));
    ASSERT_TRUE(writeFile(folders_.local + L"\\Schemora\\kept.txt", "kept"));
    setEnv(L"LOCALAPPDATA", folders_.local);
    DataFolder folder = {};
    ASSERT_TRUE(prepareDataFolder(&folder));
    EXPECT_EQ(utf8(folder.path), utf8(folders_.local + L"\\Schemora"));
    EXPECT_EQ(readFileOr(folders_.local + L"\\Schemora\\kept.txt"), "kept");
}

//--- sweepStaleScripts

const uint64_t SECOND = 10000000ull;  // file-time units
// File times count units of 100 ns, so a minute is 60 * 10,000,000 = 600,000,000 of them.
const uint64_t MINUTE = 60 * SECOND;

TEST(SweepStaleScripts, DeletesOnlyMatchingFilesOlderThanTenMinutes) {
    ScratchDir dir(L"sweep");
    const DataFolder folder = dataFolderAt(dir.path());
    const uint64_t now = fileTimeNow();
    struct Entry {
        const wchar_t* name;
        bool directory;
        uint64_t lastWrite;
        bool deleted;
    };
    // Most rows break one condition of the sweep: age, being a file, prefix or extension. The
    // stamp an hour ahead matters because an unsigned now - stamp would wrap to a huge age. The
    // last row shows that case is ignored and that the part after the dash need not be twelve
    // digits.
    const Entry entries[] = {
        {L"apri-0000000000a1.js", false, now - 10 * MINUTE - SECOND, true},
        {L"apri-0000000000a2.js", false, now - 365 * 24 * 60 * MINUTE, true},
        // The sweep reads the clock itself, a moment after `now`: a stamp of exactly now - 10 min
        // would already be older than 10 minutes then. Two seconds younger keeps it at the limit
        // without racing the sweep; the exact boundary is checked on isStaleScript itself
        // (StaleScriptAge).
        {L"apri-0000000000a3.js", false, now - 10 * MINUTE + 2 * SECOND, false},
        {L"apri-0000000000a4.js", false, now - 5 * MINUTE, false},
        {L"apri-0000000000a5.js", false, now + 60 * MINUTE, false},
        {L"apri-0000000000a6.js", true, now - 60 * MINUTE, false},
        {L"apri-x.json", false, now - 60 * MINUTE, false},
        {L"altro.js", false, now - 60 * MINUTE, false},
        {L"apri-x.js.bak", false, now - 60 * MINUTE, false},
        {L"APRI-X.JS", false, now - 60 * MINUTE, true},
    };
    for (const Entry& entry : entries) {
        const std::wstring path = dir / entry.name;
        ASSERT_TRUE(entry.directory ? makeDirs(path) : writeFile(path, "erFileEsterno({});"));
    }
    // Only the data folder itself is searched.
    ASSERT_TRUE(makeDirs(dir / L"sub"));
    ASSERT_TRUE(writeFile(dir / L"sub\\apri-0000000000b1.js", "x"));
    // Old enough and rightly named, so only its place in a subfolder keeps this file.
    ASSERT_TRUE(setLastWriteTime(dir / L"sub\\apri-0000000000b1.js", now - 60 * MINUTE));
    // The stamps come after all the writing, since creating or writing a file sets its last write
    // time to the present.
    for (const Entry& entry : entries) ASSERT_TRUE(setLastWriteTime(dir / entry.name, entry.lastWrite));

    sweepStaleScripts(&folder);

    for (const Entry& entry : entries) {
        EXPECT_EQ(pathExists(dir / entry.name), !entry.deleted) << utf8(entry.name);
    }
    EXPECT_TRUE(pathExists(dir / L"sub\\apri-0000000000b1.js"));
}

//--- extractLoader

class ExtractLoader : public ::testing::Test {
protected:
    // Without the embedded resource the comparisons below would mean nothing; a fatal failure in
    // SetUp keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(resource_.empty()); }
    // Some cases build data folders deeper than MAX_PATH.
    void TearDown() override { removeLongTree(dir_.path()); }
    bool extract() { return extractLoader(&folder_, loaderPath_); }

    // Asks the program for the folder name that belongs to these bytes, so the tests do not repeat
    // the naming rule.
    static std::wstring folderNameOf(const std::string& bytes) {
        wchar_t name[LOADER_FOLDER_NAME_CAPACITY] = {};
        loaderFolderName((const unsigned char*)bytes.data(), (uint32_t)bytes.size(), name);
        return name;
    }

    // The order of these members is part of the setup: folder_ needs dir_, folderName_ needs
    // resource_, and loaderFile_ needs both dir_ and folderName_. Members are initialised in the
    // order of declaration, so moving one up would read another before it exists.
    ScratchDir dir_{L"loader"};
    DataFolder folder_ = dataFolderAt(dir_.path());
    const std::string resource_ = readRcDataOf(ownExePath(), LOADER_RESOURCE_ID);
    const std::wstring folderName_ = folderNameOf(resource_);
    const std::wstring loaderFile_ = dir_ / (folderName_ + L"\\WebView2Loader.dll");
    wchar_t loaderPath_[LOADER_PATH_CAPACITY] = {};
};

TEST_F(ExtractLoader, WritesTheResourceOnTheFirstRun) {
    // Nothing has been created under the data folder yet, so extractLoader has to make the named
    // subfolder as well as the file.
    ASSERT_TRUE(extract());
    EXPECT_EQ(utf8(loaderPath_), utf8(loaderFile_));
    EXPECT_EQ(readFileOr(loaderFile_, "<unreadable>"), resource_);
}

TEST_F(ExtractLoader, LeavesAnIdenticalFileAlone) {
    ASSERT_TRUE(extract());
    // A day in the past, so that a rewrite, even with the same bytes, would show as a newer stamp.
    const uint64_t old = fileTimeNow() - 24 * 60 * MINUTE;
    ASSERT_TRUE(setLastWriteTime(loaderFile_, old));
    {
        // Another instance's handle that allows reading only: opening the file for writing
        // would fail, so success shows that it was only read.
        HeldFile other(loaderFile_, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(extract());
    }
    EXPECT_EQ(lastWriteTime(loaderFile_), old);
    EXPECT_EQ(readFileOr(loaderFile_, "<unreadable>"), resource_);
}

TEST_F(ExtractLoader, ReplacesAnyOtherContentWhole) {
    std::string oneByteChanged = resource_;
    // The size stays the same and flipping a bit always changes the byte, so only a comparison of
    // the contents can notice this copy.
    oneByteChanged[oneByteChanged.size() / 2] ^= 0x01;
    // The doubled resource begins with the right bytes and is too long: it catches both a
    // comparison that stops at the resource's length and a rewrite that leaves the old tail in
    // place.
    const struct {
        const char* what;
        std::string content;
    } stale[] = {
        {"another version", resource_ + resource_},
        {"a truncated copy", resource_.substr(0, resource_.size() / 2)},
        {"one byte changed", oneByteChanged},
        {"an empty file", std::string()},
    };
    ASSERT_TRUE(makeDirs(dir_ / folderName_));
    for (const auto& item : stale) {
        SCOPED_TRACE(item.what);
        ASSERT_TRUE(writeFile(loaderFile_, item.content));
        EXPECT_TRUE(extract());
        EXPECT_EQ(readFileOr(loaderFile_, "<unreadable>"), resource_);
    }
}

TEST_F(ExtractLoader, FailsWhenTheFileCannotBeWritten) {
    ASSERT_TRUE(makeDirs(dir_ / folderName_));
    ASSERT_TRUE(writeFile(loaderFile_, "old version"));
    {
        // Share mode 0 refuses every other open, for reading too, so the loader can neither
        // compare the file nor replace it.
        HeldFile other(loaderFile_, GENERIC_READ, 0);
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(extract());
    }
    // Read after the handle is closed: the failed attempt must not have emptied or half written
    // the old file.
    EXPECT_EQ(readFileOr(loaderFile_), "old version");
}

TEST_F(ExtractLoader, FailsWhenAFolderStandsAtTheLoaderPath) {
    ASSERT_TRUE(makeDirs(loaderFile_));
    EXPECT_FALSE(extract());
    EXPECT_TRUE(isDirectoryPath(loaderFile_));
}

// "\" and the folder's name, then "\WebView2Loader.dll" (19); the loader path holds 2047 and its
// terminator. Each data folder exists, so only the length stops the write.
TEST_F(ExtractLoader, FailsWhenTheLoaderPathDoesNotFit) {
    const size_t folder = 1 + folderName_.size();
    // The total must exceed 2047 each time. The first length makes the whole path 2048, one too
    // many; with the second the subfolder's path just fits but the file's does not; with the third
    // even the subfolder's path is one too long; the last is the longest path a DataFolder holds.
    const size_t lengths[] = {2047 - folder - 19 + 1, 2047 - folder, 2047 - folder + 1, DATA_FOLDER_CAPACITY - 1};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::wstring deep = pathOfLength(dir_ / L"deep", length);
        ASSERT_TRUE(makeLongDirs(deep));
        DataFolder folder = dataFolderAt(deep);
        wchar_t path[LOADER_PATH_CAPACITY] = {};
        EXPECT_FALSE(extractLoader(&folder, path));
        EXPECT_FALSE(pathExists(L"\\\\?\\" + deep + L"\\" + folderName_ + L"\\WebView2Loader.dll"));
    }
}

TEST_F(ExtractLoader, LongestDataFolderThatFits) {
    // The other side of the limit: data folder, backslash with the subfolder's name, and 19
    // characters for the file add up to exactly 2047.
    const std::wstring deep = pathOfLength(dir_.path(), 2047 - (1 + folderName_.size()) - 19);
    ASSERT_TRUE(makeLongDirs(deep));
    if (!plainLongPathWorks(deep)) GTEST_SKIP() << "this process cannot use paths longer than MAX_PATH";
    DataFolder folder = dataFolderAt(deep);
    EXPECT_TRUE(extractLoader(&folder, loaderPath_));
    const std::wstring expected = deep + L"\\" + folderName_ + L"\\WebView2Loader.dll";
    EXPECT_EQ(wideLength(loaderPath_), 2047u);
    EXPECT_EQ(utf8(loaderPath_), utf8(expected));
    EXPECT_EQ(readFileOr(expected, "<unreadable>"), resource_);
}

//--- removeExportedPage

TEST(RemoveExportedPage, DeletesThePageFile) {
    ScratchDir dir(L"export");
    const DataFolder folder = dataFolderAt(dir.path());
    ASSERT_TRUE(writeFile(dir / L"Schemora.html", "<html></html>"));
    ASSERT_TRUE(writeFile(dir / L"apri-000000000001.js", "x"));
    removeExportedPage(&folder);
    EXPECT_FALSE(pathExists(dir / L"Schemora.html"));
    EXPECT_TRUE(pathExists(dir / L"apri-000000000001.js")) << "only the page goes";
}

TEST(RemoveExportedPage, LeavesAFolderOfThatName) {
    ScratchDir dir(L"export");
    const DataFolder folder = dataFolderAt(dir.path());
    // A folder has the page's name here; the removal is for a file and must leave it standing.
    ASSERT_TRUE(makeDirs(dir / L"Schemora.html"));
    removeExportedPage(&folder);
    EXPECT_TRUE(isDirectoryPath(dir / L"Schemora.html"));
}

TEST(RemoveExportedPage, WithoutAPageNothingChanges) {
    ScratchDir dir(L"export");
    const DataFolder folder = dataFolderAt(dir.path());
    // The name differs from the page's by one letter, so a loose match on the name would delete
    // it.
    ASSERT_TRUE(writeFile(dir / L"Schemora.htm", "x"));
    removeExportedPage(&folder);
    EXPECT_TRUE(pathExists(dir / L"Schemora.htm"));
    EXPECT_FALSE(pathExists(dir / L"Schemora.html"));
}
