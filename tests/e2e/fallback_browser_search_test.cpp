// Which browser the fallback starts: Edge before Chrome, each first through its App Paths
// registration and then through its usual install folders, the first existing file winning.
// These tests change the App Paths registrations of msedge.exe and chrome.exe, which every
// run of the program reads, so they must not run beside other runs of the program.
#include "fallback_support.h"

#include <gtest/gtest.h>

namespace {

struct Candidate {
    const char* label;
    const wchar_t* appPathsName;  // set for a registration, else the double goes under a folder
    enum Folder { None, ProgramFilesX86, ProgramFiles, LocalAppData } folder;
    const wchar_t* underFolder;
};

// The order in which the program looks.
const Candidate CANDIDATES[] = {
    {"EdgeAppPaths", L"msedge.exe", Candidate::None, nullptr},
    {"EdgeProgramFilesX86", nullptr, Candidate::ProgramFilesX86, EDGE_UNDER_FOLDER},
    {"EdgeProgramFiles", nullptr, Candidate::ProgramFiles, EDGE_UNDER_FOLDER},
    {"EdgeLocalAppData", nullptr, Candidate::LocalAppData, EDGE_UNDER_FOLDER},
    {"ChromeAppPaths", L"chrome.exe", Candidate::None, nullptr},
    {"ChromeProgramFiles", nullptr, Candidate::ProgramFiles, CHROME_UNDER_FOLDER},
    {"ChromeProgramFilesX86", nullptr, Candidate::ProgramFilesX86, CHROME_UNDER_FOLDER},
    {"ChromeLocalAppData", nullptr, Candidate::LocalAppData, CHROME_UNDER_FOLDER},
};
const size_t CANDIDATE_COUNT = sizeof CANDIDATES / sizeof CANDIDATES[0];

std::wstring placeOf(const FallbackLayout& layout, const Candidate& candidate) {
    switch (candidate.folder) {
        case Candidate::ProgramFilesX86:
            return layout.programFilesX86 + candidate.underFolder;
        case Candidate::ProgramFiles:
            return layout.programFiles + candidate.underFolder;
        case Candidate::LocalAppData:
            return layout.localAppData + candidate.underFolder;
        case Candidate::None:
            break;
    }
    // A registered browser lives wherever its registration says.
    return layout.dir / (L"registrato " + wide(candidate.label) + L"\\" + candidate.appPathsName);
}

// App Paths registrations set aside for the test and put back afterwards, and a layout of folders.
class AppPathsRun : public ::testing::Test {
protected:
    AppPathsSandbox appPaths;
    FallbackLayout layout;

    void SetUp() override {
        if (!appPaths.whyNot().empty()) GTEST_SKIP() << utf8(appPaths.whyNot());
    }
    void TearDown() override {
        appPaths.restore();
        EXPECT_TRUE(appPaths.restoredAsBefore()) << "the App Paths registrations were not put back as they were";
    }
};

class FallbackBrowserOrder : public AppPathsRun, public ::testing::WithParamInterface<size_t> {};

// With the candidate and every later one present, the candidate is the one started.
TEST_P(FallbackBrowserOrder, StartsTheFirstCandidatePresent) {
    const size_t first = GetParam();
    std::vector<std::wstring> places;
    for (size_t i = 0; i < CANDIDATE_COUNT; i++)
        places.push_back(placeOf(layout, CANDIDATES[i]));
    for (size_t i = first; i < CANDIDATE_COUNT; i++) {
        ASSERT_TRUE(placeBrowserDouble(places[i])) << CANDIDATES[i].label;
        if (CANDIDATES[i].appPathsName != nullptr) {
            ASSERT_TRUE(appPaths.set(HKEY_CURRENT_USER, CANDIDATES[i].appPathsName, places[i]));
        }
    }

    RunResult run = runSchemora(L"", layout.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(awaitBrowserLog(places[first]), appCommandLine(places[first], fileUrlOf(layout.pageFile())));
    settleBrowserDoubles(places);
    for (size_t i = first + 1; i < CANDIDATE_COUNT; i++) {
        EXPECT_FALSE(pathExists(places[i] + L".log")) << CANDIDATES[i].label << " was started too";
    }
}

INSTANTIATE_TEST_SUITE_P(Candidates,
                         FallbackBrowserOrder,
                         ::testing::Range<size_t>(0, CANDIDATE_COUNT),
                         [](const ::testing::TestParamInfo<size_t>& row) {
                             return std::string(CANDIDATES[row.param].label);
                         });

// App Paths registrations: the key's default value under HKCU, then under HKLM; one pair of
// surrounding quotes is removed; anything that does not name an existing file falls through.
enum class Winner { User, Machine, Folder };

struct Registration {
    const char* label;
    const wchar_t* exeName;
    const wchar_t* userValue;  // nullptr: not registered; see expand() for the placeholders
    const wchar_t* machineValue;
    Winner winner;
};

class FallbackAppPaths : public AppPathsRun, public ::testing::WithParamInterface<Registration> {
protected:
    std::wstring userDouble() const { return layout.dir / (L"App utente\\" + std::wstring(GetParam().exeName)); }
    std::wstring machineDouble() const { return layout.dir / (L"App macchina\\" + std::wstring(GetParam().exeName)); }
    // The first folder candidate after the registration.
    std::wstring folderDouble() const {
        return lstrcmpW(GetParam().exeName, L"msedge.exe") == 0 ? layout.programFilesX86 + EDGE_UNDER_FOLDER
                                                                : layout.programFiles + CHROME_UNDER_FOLDER;
    }
    // {user} and {machine}: the doubles; {missing}: a file that does not exist; {folder}: a folder.
    std::wstring expand(std::wstring value) const {
        const std::pair<std::wstring, std::wstring> PLACEHOLDERS[] = {
            {L"{user}", userDouble()},
            {L"{machine}", machineDouble()},
            {L"{missing}", layout.dir / (L"assente\\" + std::wstring(GetParam().exeName))},
            {L"{folder}", layout.dir.path()},
        };
        for (const auto& item : PLACEHOLDERS) {
            for (size_t at = value.find(item.first); at != std::wstring::npos; at = value.find(item.first)) {
                value.replace(at, item.first.size(), item.second);
            }
        }
        return value;
    }
};

TEST_P(FallbackAppPaths, StartsTheBrowserThatTheRegistrationsName) {
    const Registration& registration = GetParam();
    std::vector<std::wstring> doubles = {userDouble(), machineDouble(), folderDouble()};
    for (const std::wstring& place : doubles)
        ASSERT_TRUE(placeBrowserDouble(place));
    if (registration.userValue != nullptr) {
        ASSERT_TRUE(appPaths.set(HKEY_CURRENT_USER, registration.exeName, expand(registration.userValue)));
    }
    if (registration.machineValue != nullptr &&
        !appPaths.set(HKEY_LOCAL_MACHINE, registration.exeName, expand(registration.machineValue))) {
        GTEST_SKIP() << "HKLM cannot be written here (it needs administrator rights)";
    }

    RunResult run = runSchemora(L"", layout.env());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    size_t winner = (size_t)registration.winner;
    const char* NAMES[] = {"the user's registration", "the machine's registration", "the install folder"};
    EXPECT_EQ(awaitBrowserLog(doubles[winner]), appCommandLine(doubles[winner], fileUrlOf(layout.pageFile())))
        << "expected " << NAMES[winner] << " to win";
    settleBrowserDoubles(doubles);
    for (size_t i = 0; i < doubles.size(); i++) {
        if (i != winner) {
            EXPECT_FALSE(pathExists(doubles[i] + L".log")) << NAMES[i] << " was started";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registrations,
    FallbackAppPaths,
    ::testing::Values(
        Registration{"EdgeUserUnquoted", L"msedge.exe", L"{user}", nullptr, Winner::User},
        Registration{"EdgeUserQuoted", L"msedge.exe", L"\"{user}\"", nullptr, Winner::User},
        Registration{"EdgeMachineUnquoted", L"msedge.exe", nullptr, L"{machine}", Winner::Machine},
        Registration{"EdgeMachineQuoted", L"msedge.exe", nullptr, L"\"{machine}\"", Winner::Machine},
        Registration{"EdgeUserBeforeMachine", L"msedge.exe", L"{user}", L"{machine}", Winner::User},
        Registration{"EdgeUserMissingFileThenMachine", L"msedge.exe", L"\"{missing}\"", L"{machine}", Winner::Machine},
        Registration{"EdgeUserFolderThenMachine", L"msedge.exe", L"{folder}", L"\"{machine}\"", Winner::Machine},
        Registration{"EdgeUserEmptyThenMachine", L"msedge.exe", L"", L"{machine}", Winner::Machine},
        Registration{"EdgeUserOnlyQuotesThenMachine", L"msedge.exe", L"\"\"", L"{machine}", Winner::Machine},
        Registration{"EdgeMissingEverywhereThenFolders", L"msedge.exe", L"{missing}", L"\"{missing}\"", Winner::Folder},
        Registration{"EdgeWithArgumentsFailsTheFileTest", L"msedge.exe", L"\"{user}\" --profile-directory=Default",
                     nullptr, Winner::Folder},
        Registration{"EdgeUnbalancedQuoteFailsTheFileTest", L"msedge.exe", L"\"{user}", nullptr, Winner::Folder},
        Registration{"ChromeUserQuoted", L"chrome.exe", L"\"{user}\"", nullptr, Winner::User},
        Registration{"ChromeUserBeforeMachine", L"chrome.exe", L"{user}", L"{machine}", Winner::User},
        Registration{"ChromeUserMissingFileThenMachine", L"chrome.exe", L"{missing}", L"{machine}", Winner::Machine},
        Registration{"ChromeMissingEverywhereThenFolders", L"chrome.exe", L"\"{missing}\"", L"{missing}",
                     Winner::Folder}),
    [](const ::testing::TestParamInfo<Registration>& row) { return std::string(row.param.label); });

}  // namespace
