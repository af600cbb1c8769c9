// The per-user ".er" association that every start brings up to date, checked in the real
// registry of HKEY_CURRENT_USER. These tests change HKCU\Software\Classes\.er and
// \Schemora.Schema, and every other start of Schemora.exe may rewrite them: they must run alone.
//
// The runs end early on purpose: with no usable data folder the program stops with its message
// right after the association (and the page), so no browser is involved.
#include "launcher_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>

namespace {

const wchar_t* const KEY_EXTENSION = L"Software\\Classes\\.er";
const wchar_t* const KEY_OPEN_WITH = L"Software\\Classes\\.er\\OpenWithProgids";
const wchar_t* const KEY_PROGID = L"Software\\Classes\\Schemora.Schema";
const wchar_t* const KEY_ICON = L"Software\\Classes\\Schemora.Schema\\DefaultIcon";
const wchar_t* const KEY_SHELL = L"Software\\Classes\\Schemora.Schema\\shell";
const wchar_t* const KEY_OPEN = L"Software\\Classes\\Schemora.Schema\\shell\\open";
const wchar_t* const KEY_COMMAND = L"Software\\Classes\\Schemora.Schema\\shell\\open\\command";
const wchar_t* const ALL_KEYS[] = {KEY_EXTENSION, KEY_OPEN_WITH, KEY_PROGID, KEY_ICON, KEY_SHELL, KEY_OPEN, KEY_COMMAND};

const char* const DATA_FOLDER_MESSAGE =
    "Non riesco a preparare la cartella dei dati dell'utente.\n"
    "Controlla di avere spazio libero sul disco e riprova.";

typedef std::vector<std::pair<std::wstring, RegValue>> KeyValues;
typedef std::map<std::wstring, KeyValues> RegistryState;  // a missing key is absent from the map

RegValue text(const std::wstring& data) {
    RegValue value;
    value.type = REG_SZ;
    value.data = regSzBytes(data);
    return value;
}

RegValue noData() {
    RegValue value;
    value.type = REG_NONE;
    return value;
}

// What the association holds for a program at `exe`, key by key.
RegistryState expectedAssociation(const std::wstring& exe) {
    RegistryState state;
    state[KEY_EXTENSION] = {{L"", text(L"Schemora.Schema")}};
    state[KEY_OPEN_WITH] = {{L"Schemora.Schema", noData()}};
    state[KEY_PROGID] = {{L"", text(L"Schema E-R di Schemora")}, {L"Schemora", text(L"1.3.0")}};
    state[KEY_ICON] = {{L"", text(exe + L",-2")}};
    state[KEY_SHELL] = {};
    state[KEY_OPEN] = {};
    state[KEY_COMMAND] = {{L"", text(L"\"" + exe + L"\" \"%1\"")}};
    return state;
}

RegistryState currentAssociation() {
    RegistryState state;
    for (const wchar_t* key : ALL_KEYS) {
        KeyValues values;
        if (readRegValues(key, &values)) state[key] = values;
    }
    return state;
}

std::string describe(const RegValue& value) {
    std::string type = value.type == REG_SZ     ? "REG_SZ"
                       : value.type == REG_NONE ? "REG_NONE"
                                                : "type " + std::to_string(value.type);
    std::string text = type + " " + std::to_string(value.data.size()) + " bytes";
    if (value.type == REG_SZ && value.data.size() % 2 == 0) {
        text += " \"" + utf8(std::wstring((const wchar_t*)value.data.data(), value.data.size() / 2)) + "\"";
    }
    return text;
}

std::string describe(const RegistryState& state) {
    std::string text;
    for (const auto& key : state) {
        text += "\n  [" + utf8(key.first) + "]";
        for (const auto& value : key.second) {
            text += "\n    " + (value.first.empty() ? std::string("(default)") : utf8(value.first)) + " = " +
                    describe(value.second);
        }
    }
    return text;
}

bool sameValues(KeyValues left, KeyValues right) {
    auto byName = [](const std::pair<std::wstring, RegValue>& a, const std::pair<std::wstring, RegValue>& b) {
        return a.first < b.first;
    };
    std::sort(left.begin(), left.end(), byName);
    std::sort(right.begin(), right.end(), byName);
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); i++) {
        if (left[i].first != right[i].first || left[i].second.type != right[i].second.type ||
            left[i].second.data != right[i].second.data) {
            return false;
        }
    }
    return true;
}

bool sameState(const RegistryState& left, const RegistryState& right) {
    if (left.size() != right.size()) return false;
    for (const auto& key : left) {
        auto other = right.find(key.first);
        if (other == right.end() || !sameValues(key.second, other->second)) return false;
    }
    return true;
}

void expectState(const RegistryState& expected) {
    RegistryState actual = currentAssociation();
    EXPECT_TRUE(sameState(actual, expected)) << "registry holds:" << describe(actual) << "\nexpected:"
                                             << describe(expected);
}

std::map<std::wstring, uint64_t> writeTimes() {
    std::map<std::wstring, uint64_t> times;
    for (const wchar_t* key : ALL_KEYS) times[key] = regKeyWriteTime(HKEY_CURRENT_USER, key);
    return times;
}

void clearAssociation() {
    deleteRegTree(HKEY_CURRENT_USER, KEY_EXTENSION);
    deleteRegTree(HKEY_CURRENT_USER, KEY_PROGID);
}

class Association : public ::testing::Test {
protected:
    void SetUp() override {
        clearAssociation();
        ASSERT_TRUE(writeFile(blocked_, "not a folder"));
        ASSERT_TRUE(currentAssociation().empty()) << "cannot clear the association";
    }
    void TearDown() override { clearAssociation(); }

    // A start that ends at the data folder: the association is all that it changes.
    void start(const std::wstring& exe) {
        RunResult run = runProgram(exe, L"", isolatedEnv(blocked_, blocked_, folders_.programFiles()));
        ASSERT_TRUE(run.started) << utf8(exe);
        ASSERT_FALSE(run.timedOut);
        expectOneBox(run, DATA_FOLDER_MESSAGE);
        EXPECT_EQ(run.exitCode, 1u);
    }

    // A copy of the build's program at <scratch>\<relative>.
    std::wstring copyOfProgram(const std::wstring& relative) {
        std::wstring exe = folders_ / relative;
        makeDirs(exe.substr(0, exe.find_last_of(L'\\')));
        EXPECT_TRUE(CopyFileW(binPath(L"Schemora.exe").c_str(), exe.c_str(), FALSE)) << utf8(exe);
        return exe;
    }

    RunFolders folders_;
    std::wstring blocked_ = folders_ / L"blocked";
};

TEST_F(Association, FirstStartWritesTheSixValues) {
    std::wstring exe = binPath(L"Schemora.exe");
    start(exe);
    expectState(expectedAssociation(exe));
}

// After a first start from `original`, the registry is changed by `tamper` and the program is
// started again from `original`, or from a copy elsewhere.
enum class SecondStart { SamePlace, OtherFolder, OtherName };

struct SecondStartCase {
    const char* name;
    SecondStart from;
    void (*tamper)(const std::wstring& exe);
    bool rewrites;
};

void PrintTo(const SecondStartCase& second, std::ostream* out) {
    *out << second.name;
}

void untouched(const std::wstring&) {}

// Stores `text` (which may hold NULs) and one terminating NUL as a value of the given type.
void storeText(const wchar_t* key, const wchar_t* value, DWORD type, const std::wstring& text) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, value, type, text.c_str(),
                              (DWORD)((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring openCommandOf(const std::wstring& exe) {
    return L"\"" + exe + L"\" \"%1\"";
}

const SecondStartCase SECOND_STARTS[] = {
    {"FromTheSamePlace", SecondStart::SamePlace, untouched, false},
    {"DescriptionMissing", SecondStart::SamePlace,
     [](const std::wstring&) { ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY_PROGID, nullptr), ERROR_SUCCESS); },
     false},
    {"OpenWithProgidsEntryMissing", SecondStart::SamePlace,
     [](const std::wstring&) {
         ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY_OPEN_WITH, L"Schemora.Schema"), ERROR_SUCCESS);
     },
     false},
    {"OpenWithProgidsKeyMissing", SecondStart::SamePlace,
     [](const std::wstring&) { ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, KEY_OPEN_WITH), ERROR_SUCCESS); }, false},
    {"MovedToAnotherFolder", SecondStart::OtherFolder, untouched, true},
    {"GivenAnotherName", SecondStart::OtherName, untouched, true},
    {"CommandInAnotherLetterCase", SecondStart::SamePlace,
     [](const std::wstring& exe) {
         std::wstring shouted = exe;
         for (wchar_t& c : shouted) c = (wchar_t)towupper(c);
         ASSERT_NE(shouted, exe);
         ASSERT_TRUE(writeRegString(HKEY_CURRENT_USER, KEY_COMMAND, nullptr, L"\"" + shouted + L"\" \"%1\""));
     },
     true},
    {"ExtensionTakenByAnotherProgram", SecondStart::SamePlace,
     [](const std::wstring&) {
         ASSERT_TRUE(writeRegString(HKEY_CURRENT_USER, KEY_EXTENSION, nullptr, L"AltroProgramma.Documento"));
     },
     true},
    {"IconNamingTheApplicationIcon", SecondStart::SamePlace,
     [](const std::wstring& exe) { ASSERT_TRUE(writeRegString(HKEY_CURRENT_USER, KEY_ICON, nullptr, exe + L",-1")); },
     true},
    {"MarkerOfTheProductVersion", SecondStart::SamePlace,
     [](const std::wstring&) { ASSERT_TRUE(writeRegString(HKEY_CURRENT_USER, KEY_PROGID, L"Schemora", L"1.3.3")); },
     true},
    // Only a REG_SZ with the same code units counts: an expandable text whose expansion is the
    // same does not, nor one that goes on after a NUL.
    {"ExtensionAsExpandableText", SecondStart::SamePlace,
     [](const std::wstring&) { storeText(KEY_EXTENSION, nullptr, REG_EXPAND_SZ, L"Schemora.Schema"); }, true},
    {"CommandWithMoreAfterANul", SecondStart::SamePlace,
     [](const std::wstring& exe) {
         storeText(KEY_COMMAND, nullptr, REG_SZ, openCommandOf(exe) + std::wstring(1, L'\0') + L"altro");
     },
     true},
    {"MarkerMissing", SecondStart::SamePlace,
     [](const std::wstring&) {
         ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY_PROGID, L"Schemora"), ERROR_SUCCESS);
     },
     true},
};

class AssociationSecondStart : public Association, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(AssociationSecondStart, RewritesEverythingOnlyWhenAComparedValueDiffers) {
    const SecondStartCase& second = GetParam();
    std::wstring original = copyOfProgram(L"app\\Schemora.exe");
    start(original);
    if (HasFatalFailure()) return;
    expectState(expectedAssociation(original));

    second.tamper(original);
    if (HasFatalFailure()) return;
    std::wstring exe = second.from == SecondStart::OtherFolder ? copyOfProgram(L"altrove\\Schemora.exe")
                       : second.from == SecondStart::OtherName ? copyOfProgram(L"app\\Schemora copia.exe")
                                                               : original;
    if (second.rewrites) {
        // Neither of these is compared, so they come back only when everything is written.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY_PROGID, nullptr);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY_OPEN_WITH, L"Schemora.Schema");
        start(exe);
        if (HasFatalFailure()) return;
        expectState(expectedAssociation(exe));
        return;
    }

    RegistryState before = currentAssociation();
    std::map<std::wstring, uint64_t> timesBefore = writeTimes();
    // Lets the clock move on, so that any write would leave a later time on its key. (Wine keeps
    // the time when a text value is set to the data it already holds, but not for REG_NONE.)
    Sleep(100);
    start(exe);
    if (HasFatalFailure()) return;
    expectState(before);
    std::map<std::wstring, uint64_t> timesAfter = writeTimes();
    for (const wchar_t* key : ALL_KEYS) EXPECT_EQ(timesAfter[key], timesBefore[key]) << "written: " << utf8(key);
}

INSTANTIATE_TEST_SUITE_P(, AssociationSecondStart, ::testing::ValuesIn(SECOND_STARTS),
                         [](const ::testing::TestParamInfo<SecondStartCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
