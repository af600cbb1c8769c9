// Where the fallback looks for a browser: App Paths registrations and folders named by environment
// variables. The registry cases register a name of their own, "schemora-test-<pid>...exe", under
// HKCU and HKLM and delete it afterwards, so no real registration is read or touched.
#include "fallback/fallback.h"

#include "launcher/primitives.h"

#include "harness.h"
#include "system_support.h"

#include <gtest/gtest.h>

//--- findAppPathsExe

static const std::wstring APP_PATHS = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Creates the key, or opens it if it is there, and writes one value; a null name means the key's
// default value. The first failing status is returned as it is, so that SET_MACHINE_VALUE_OR_SKIP
// can tell ERROR_ACCESS_DENIED from other failures.
static LSTATUS setRegValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, const void* data,
                           DWORD size) {
    HKEY handle;
    LSTATUS status = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(handle, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(handle);
    return status;
}

static LSTATUS setRegText(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
                          const std::wstring& text) {
    // The registry counts bytes and expects the terminator to be included: an empty text is
    // written as 2 bytes, not 0.
    return setRegValue(root, key, name, type, text.c_str(), (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

// Bundled in a struct so that the writers in UNUSABLE_VALUES, which are plain functions without
// access to the fixture, can receive the paths as an argument.
struct AppFiles {
    std::wstring dir;    // scratch folder
    std::wstring exe;    // an existing file
    std::wstring other;  // another existing file
};

class RegistryAppPaths : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = {dir_.path(), dir_ / L"browser.exe", dir_ / L"other.exe"};
        // Two bytes are enough: the search is expected to find the file, and nothing runs it.
        ASSERT_TRUE(writeFile(files_.exe, "MZ"));
        ASSERT_TRUE(writeFile(files_.other, "MZ"));
    }
    // Runs after a failed or skipped test as well. It goes through both roots for every name
    // handed out, whether or not a key was created there, and ignores the results.
    void TearDown() override {
        for (const std::wstring& name : names_) {
            deleteRegTree(HKEY_CURRENT_USER, APP_PATHS + name);
            deleteRegTree(HKEY_LOCAL_MACHINE, APP_PATHS + name);
        }
    }
    // A name of this process's own, remembered for clean-up.
    std::wstring nameOfLength(size_t length) {
        std::wstring name = L"schemora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-";
        // The x's fill the name up to the exact length, with 4 kept for ".exe". For process 1234
        // the prefix is 19 characters, so a length of 40 takes 40 - 19 - 4 = 17 x's. The length
        // must cover prefix and extension, or the unsigned subtraction wraps to a huge count.
        name += std::wstring(length - name.size() - 4, L'x') + L".exe";
        names_.push_back(name);
        return name;
    }
    // Holds no root, so the same key can be written under HKCU and HKLM.
    std::wstring key() const { return APP_PATHS + name_; }
    bool find() { return findAppPathsExe(name_.c_str(), path_); }

    ScratchDir dir_{L"apppaths"};
    AppFiles files_;
    // Must stay declared above name_, whose initializer calls nameOfLength and pushes into this
    // list.
    std::vector<std::wstring> names_;
    std::wstring name_ = nameOfLength(40);
    // Starts as an empty string, so a failed search can still print it.
    wchar_t path_[BROWSER_PATH_CAPACITY] = {};
};

// HKLM needs elevation on Windows; under Wine and for an administrator it is writable.
#define SET_MACHINE_VALUE_OR_SKIP(expression)                                          \
    do {                                                                               \
        LSTATUS machineStatus = (expression);                                          \
        if (machineStatus == ERROR_ACCESS_DENIED) {                                    \
            GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable without elevation";    \
        }                                                                              \
        ASSERT_EQ(machineStatus, ERROR_SUCCESS);                                       \
    } while (0)

TEST_F(RegistryAppPaths, FoundInCurrentUser) {
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_SZ, files_.exe), ERROR_SUCCESS);
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.exe));
}

TEST_F(RegistryAppPaths, QuotedValueIsUsedWithoutItsQuotes) {
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_SZ, L"\"" + files_.exe + L"\""), ERROR_SUCCESS);
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.exe));
}

TEST_F(RegistryAppPaths, FoundInMachineWithoutACurrentUserKey) {
    // The skip returns from the function it stands in, so the macro has to be used in the test
    // body itself and not in a helper.
    SET_MACHINE_VALUE_OR_SKIP(setRegText(HKEY_LOCAL_MACHINE, key(), nullptr, REG_SZ, files_.other));
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.other));
}

// The two roots name different existing files, so the path that comes back shows which
// registration was used.
TEST_F(RegistryAppPaths, CurrentUserComesFirst) {
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_SZ, files_.exe), ERROR_SUCCESS);
    SET_MACHINE_VALUE_OR_SKIP(setRegText(HKEY_LOCAL_MACHINE, key(), nullptr, REG_SZ, files_.other));
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.exe));
}

TEST_F(RegistryAppPaths, NotFoundWithoutAnyKey) {
    EXPECT_FALSE(find());
}

// RRF_RT_REG_SZ lets REG_EXPAND_SZ through, expanded (Windows and Wine alike), so such a
// registration is found under its expanded path.
TEST_F(RegistryAppPaths, ExpandableValueIsExpanded) {
    const std::wstring variable = L"SCHEMORA_TEST_APP_DIR";
    SavedEnvironment saved{variable.c_str()};
    setEnv(variable.c_str(), files_.dir);
    // The stored text is %SCHEMORA_TEST_APP_DIR%\browser.exe; with the variable set to the scratch
    // folder it expands to the path of files_.exe.
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_EXPAND_SZ, L"%" + variable + L"%\\browser.exe"),
              ERROR_SUCCESS);
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.exe));
}

// "SOFTWARE\...\App Paths\" is 52 characters and the key name holds 255: names of up to 203 fit.
TEST_F(RegistryAppPaths, KeyNameMustFit) {
    const std::wstring longest = nameOfLength(203);
    const std::wstring tooLong = nameOfLength(204);
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, APP_PATHS + longest, nullptr, REG_SZ, files_.exe), ERROR_SUCCESS);
    // The registry accepts this key, since its limit of 255 characters applies to each part of the
    // path. The refusal below therefore comes from the search's own limit and not from a missing
    // key.
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, APP_PATHS + tooLong, nullptr, REG_SZ, files_.exe), ERROR_SUCCESS);
    EXPECT_TRUE(findAppPathsExe(longest.c_str(), path_));
    EXPECT_FALSE(findAppPathsExe(tooLong.c_str(), path_));
}

// The value is read into 4096 bytes: 2047 characters and the terminator. Redundant ".\" steps
// let a value of exactly that length name the test's file.
static std::wstring dottedPath(const std::wstring& folder, const std::wstring& name, size_t length) {
    // With a folder of 20 characters and "browser.exe" (11), length 2047 leaves 2015 to fill: 1007
    // steps make 2014, and the doubled backslash adds the odd one. For 2048 the 2016 left are
    // exactly 1008 steps. The length must be at least that of the plain path, or the subtraction
    // wraps.
    std::wstring path = folder + L"\\";
    const size_t steps = (length - path.size() - name.size()) / 2;
    for (size_t i = 0; i < steps; i++) path += L".\\";
    if (path.size() + name.size() < length) path.insert(folder.size(), L"\\");  // "\\" also stays one step
    return path + name;
}

TEST_F(RegistryAppPaths, ValueMustFitTheBuffer) {
    const std::wstring fits = dottedPath(files_.dir, L"browser.exe", 2047);
    const std::wstring tooLong = dottedPath(files_.dir, L"browser.exe", 2048);
    ASSERT_EQ(fits.size(), 2047u);
    ASSERT_EQ(tooLong.size(), 2048u);
    if (!isExistingFile(fits.c_str())) GTEST_SKIP() << "this process cannot use paths longer than MAX_PATH";
    // Shows that the longer path does name a file, so the refusal at the end can only be due to
    // its length.
    ASSERT_TRUE(isExistingFile(tooLong.c_str()));

    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_SZ, fits), ERROR_SUCCESS);
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(fits));
    // Replaces the value written above under the same key.
    ASSERT_EQ(setRegText(HKEY_CURRENT_USER, key(), nullptr, REG_SZ, tooLong), ERROR_SUCCESS);
    EXPECT_FALSE(find());
}

// Current-user registrations that do not name an existing file: each is passed over, so the
// machine's registration decides.
struct UnusableValue {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // A plain function pointer: the lambdas below can capture nothing and get all they need as
    // arguments.
    LSTATUS (*write)(const std::wstring& key, const AppFiles& files);
};

const UnusableValue UNUSABLE_VALUES[] = {
    {"MissingFile",
     [](const std::wstring& key, const AppFiles& f) {
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, f.dir + L"\\assente.exe");
     }},
    {"QuotedPathWithArguments",
     [](const std::wstring& key, const AppFiles& f) {
         // The text ends in an argument and not in a quote, so there is no enclosing pair to
         // remove.
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, L"\"" + f.exe + L"\" --new-window");
     }},
    {"PathWithArguments",
     [](const std::wstring& key, const AppFiles& f) {
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, f.exe + L" --new-window");
     }},
    {"OpeningQuoteOnly",
     [](const std::wstring& key, const AppFiles& f) {
         // Only a pair of quotes is removed: dropping the first and last characters here would
         // leave the file's path.
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, L"\"" + f.exe + L"x");
     }},
    {"Empty",
     [](const std::wstring& key, const AppFiles&) {
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, L"");
     }},
    {"TwoQuotes",
     [](const std::wstring& key, const AppFiles&) {
         // Removing the pair leaves an empty path.
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, L"\"\"");
     }},
    {"Folder",
     [](const std::wstring& key, const AppFiles& f) {
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_SZ, f.dir);
     }},
    {"OnlyANamedValue",
     [](const std::wstring& key, const AppFiles& f) {
         // The key exists but its default value is not set.
         return setRegText(HKEY_CURRENT_USER, key, L"Path", REG_SZ, f.exe);
     }},
    {"Dword",
     [](const std::wstring& key, const AppFiles&) {
         const DWORD value = 1;
         return setRegValue(HKEY_CURRENT_USER, key, nullptr, REG_DWORD, &value, sizeof value);
     }},
    {"BinaryHoldingThePath",
     [](const std::wstring& key, const AppFiles& f) {
         // The same bytes as a usable registration; only the type differs.
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_BINARY, f.exe);
     }},
    {"MultiString",
     [](const std::wstring& key, const AppFiles& f) {
         std::wstring list = f.exe;
         // This NUL ends the string, and the terminator that setRegText counts ends the list.
         list.push_back(L'\0');
         return setRegText(HKEY_CURRENT_USER, key, nullptr, REG_MULTI_SZ, list);
     }},
};

// Takes the files, names and clean-up from RegistryAppPaths and adds the parameter, so each row of
// the table runs in a fresh fixture.
class RegistryAppPathsUnusable : public RegistryAppPaths, public ::testing::WithParamInterface<UnusableValue> {};

TEST_P(RegistryAppPathsUnusable, AloneIsNotFound) {
    ASSERT_EQ(GetParam().write(key(), files_), ERROR_SUCCESS);
    EXPECT_FALSE(find()) << utf8(path_);
}

TEST_P(RegistryAppPathsUnusable, MachineIsTriedNext) {
    ASSERT_EQ(GetParam().write(key(), files_), ERROR_SUCCESS);
    // Names the other file, so a current-user value wrongly accepted would show up as a different
    // path.
    SET_MACHINE_VALUE_OR_SKIP(setRegText(HKEY_LOCAL_MACHINE, key(), nullptr, REG_SZ, files_.other));
    ASSERT_TRUE(find());
    EXPECT_EQ(utf8(path_), utf8(files_.other));
}

INSTANTIATE_TEST_SUITE_P(RegistryUnusable, RegistryAppPathsUnusable, ::testing::ValuesIn(UNUSABLE_VALUES),
                         [](const ::testing::TestParamInfo<UnusableValue>& info) {
                             return std::string(info.param.name);
                         });

//--- findExeUnderEnvFolder

class FindExeUnderEnvFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeDirs(dir_ / L"Browser\\Application"));
        ASSERT_TRUE(writeFile(exe_, "MZ"));
    }
    // The length tests leave folders deeper than MAX_PATH. This runs before the members are
    // destroyed, so the tree is gone by the time dir_ is.
    void TearDown() override { removeLongTree(dir_.path()); }
    bool find(const wchar_t* relative) { return findExeUnderEnvFolder(FOLDER_VARIABLE, relative, path_); }

    static constexpr const wchar_t* FOLDER_VARIABLE = L"SCHEMORA_TEST_FOLDER";
    // Begins with a backslash because it is appended straight to the folder, which has none at its
    // end.
    static constexpr const wchar_t* EXE_UNDER_FOLDER = L"\\Browser\\Application\\browser.exe";
    SavedEnvironment saved_{FOLDER_VARIABLE};
    ScratchDir dir_{L"envfolder"};
    // Initialized from dir_, so it must stay declared below it.
    const std::wstring exe_ = dir_.path() + EXE_UNDER_FOLDER;
    wchar_t path_[BROWSER_PATH_CAPACITY] = {};
};

TEST_F(FindExeUnderEnvFolder, FoundUnderTheVariablesFolder) {
    setEnv(FOLDER_VARIABLE, dir_.path());
    ASSERT_TRUE(find(EXE_UNDER_FOLDER));
    EXPECT_EQ(utf8(path_), utf8(exe_));
}

// The relative part given here is the file's full path: composed with an unusable value alone,
// it would name an existing file.
TEST_F(FindExeUnderEnvFolder, MissingOrEmptyVariableIsNotFound) {
    unsetEnv(FOLDER_VARIABLE);
    EXPECT_FALSE(find(exe_.c_str()));
    setEnv(FOLDER_VARIABLE, L"");
    EXPECT_FALSE(find(exe_.c_str()));
}

TEST_F(FindExeUnderEnvFolder, FolderIsNotABrowser) {
    setEnv(FOLDER_VARIABLE, dir_.path());
    // The first path exists but is a folder; the second names no file in a folder that exists.
    EXPECT_FALSE(find(L"\\Browser\\Application"));
    EXPECT_FALSE(find(L"\\Browser\\Application\\assente.exe"));
}

// The value is read into 260 characters; one of 260 or more is refused even when the folder
// exists and holds the file.
TEST_F(FindExeUnderEnvFolder, ValueOf260CharactersIsRefused) {
    // 260 is the first length that no longer fits, as 259 characters and the terminator fill the
    // buffer; the other two lie further past the edge.
    for (size_t length : {260u, 261u, 300u}) {
        SCOPED_TRACE(length);
        const std::wstring folder = pathOfLength(dir_ / L"deep", length);
        ASSERT_TRUE(makeLongDirs(folder + L"\\Browser\\Application"));
        ASSERT_TRUE(CopyFileW((L"\\\\?\\" + exe_).c_str(), (L"\\\\?\\" + folder + EXE_UNDER_FOLDER).c_str(), FALSE));
        setEnv(FOLDER_VARIABLE, folder);
        EXPECT_FALSE(find(EXE_UNDER_FOLDER));
    }
}

TEST_F(FindExeUnderEnvFolder, ValueOf259CharactersCounts) {
    const std::wstring folder = pathOfLength(dir_ / L"deep", 259);
    ASSERT_TRUE(makeLongDirs(folder + L"\\Browser\\Application"));
    // The folder fits the buffer, but the full path is 259 + 32 = 291 characters, which the search
    // can only open where plain long paths work.
    if (!plainLongPathWorks(folder)) GTEST_SKIP() << "this process cannot use paths longer than MAX_PATH";
    ASSERT_TRUE(CopyFileW(exe_.c_str(), (folder + EXE_UNDER_FOLDER).c_str(), FALSE));
    setEnv(FOLDER_VARIABLE, folder);
    ASSERT_TRUE(find(EXE_UNDER_FOLDER));
    EXPECT_EQ(utf8(path_), utf8(folder + EXE_UNDER_FOLDER));
}
