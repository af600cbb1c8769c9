// buildHandoffScript on real files. Its message box appears in this process: the fixture's
// capture reads it and presses OK, and a case that expects no message checks that none came.
#include "workspace/handoff.h"

#include "base64_reference.h"
#include "harness.h"
#include "msgbox_capture.h"
#include "system_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>

// Runs buildHandoffScript on files made in a scratch folder and checks the script it composes, a
// call that carries the file's base name and its content as base64. scriptFor gives the whole
// expected text, while fieldOf takes one field back out so that it can be decoded. The fixture
// holds both the script and the message box capture, so a case can check the result together with
// the message shown or its absence. A case that builds several scripts must free the earlier bytes
// before the next build.
static std::string scriptFor(const std::string& nameBase64, const std::string& dataBase64) {
    return "erFileEsterno({\"nome64\":\"" + nameBase64 + "\",\"dati\":\"" + dataBase64 + "\"});\r\n";
}

// The base64 text of one field of a script, "nome64" or "dati".
static std::string fieldOf(const std::string& script, const std::string& field) {
    // Base64 has no quotation mark, so the next one after the opening ends the field. A missing
    // field gives the same empty string as an empty one.
    const std::string opening = "\"" + field + "\":\"";
    size_t start = script.find(opening);
    if (start == std::string::npos) return std::string();
    start += opening.size();
    return script.substr(start, script.find('"', start) - start);
}

static bool isLowerHex(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

// At most eight digits are passed, which fit the 32 bits of the result.
static uint32_t hexValue(const std::wstring& digits) {
    return (uint32_t)wcstoul(digits.c_str(), nullptr, 16);
}

class BuildHandoffScript : public ::testing::Test {
protected:
    // Without the capture nobody would press OK, and a message box would block the run; a failed
    // assertion here keeps the test body from starting.
    void SetUp() override { ASSERT_TRUE(capture_.installed()); }
    // The script's bytes are the caller's to free. script_ starts zeroed and free accepts null, so
    // a case that leaves no bytes needs no separate path.
    void TearDown() override { free(script_.bytes); }

    bool build(const std::wstring& path) { return buildHandoffScript(path.c_str(), &script_); }
    std::string text() const {
        return script_.bytes != nullptr ? std::string((const char*)script_.bytes, (size_t)script_.length) : "";
    }
    std::string describeBoxes() const {
        std::string all;
        for (const CapturedMessageBox& box : capture_.boxes()) all += "\n[" + utf8(box.caption) + "] " + utf8(box.text);
        return all;
    }
    void expectNoMessage() const {
        for (const CapturedMessageBox& box : capture_.boxes()) {
            ADD_FAILURE() << "unexpected message: " << utf8(box.text);
        }
    }
    // The one message that a file which cannot be read gives.
    void expectReadFailureMessage(const std::wstring& path) const {
        // The assertion also guards the index below; when it fails, it leaves only this helper,
        // not the calling test.
        ASSERT_EQ(capture_.boxes().size(), 1u) << describeBoxes();
        const CapturedMessageBox& box = capture_.boxes()[0];
        EXPECT_EQ(utf8(box.caption), "Schemora");
        EXPECT_EQ(utf8(box.text), "Non riesco a leggere il file:\n" + utf8(path) +
                                      "\n\nSchemora si apre senza; il file si pu\xC3\xB2 aprire con il pulsante Apri.");
        EXPECT_TRUE(box.okButtonOnly);
        EXPECT_TRUE(box.errorIcon);
    }

    ScratchDir dir_{L"handoff"};
    MessageBoxCapture capture_;
    HandoffScript script_ = {};
};

TEST_F(BuildHandoffScript, WrapsNameAndBytes) {
    ASSERT_TRUE(writeFile(dir_ / L"prova.er", "abc"));
    // The file name carries the tick count of the moment it was composed, so readings before and
    // after the call bound it.
    const uint32_t ticksBefore = GetTickCount();
    ASSERT_TRUE(build(dir_ / L"prova.er"));
    const uint32_t ticksAfter = GetTickCount();
    expectNoMessage();
    EXPECT_EQ(text(), "erFileEsterno({\"nome64\":\"cHJvdmEuZXI=\",\"dati\":\"YWJj\"});\r\n");
    // The fixed text takes 41 characters, the 8 bytes of "prova.er" become 12 and the 3 bytes of
    // "abc" become 4.
    EXPECT_EQ(script_.length, 57u);

    // "apri-" + tick count (8 digits) + low 16 bits of the process id (4 digits) + ".js"
    const std::wstring name = script_.name;
    // 5 + 8 + 4 + 3 characters. This assertion is fatal because the checks below take the name
    // apart by position.
    ASSERT_EQ(name.size(), 20u) << utf8(name);
    EXPECT_EQ(name.substr(0, 5), L"apri-");
    EXPECT_EQ(name.substr(17), L".js");
    for (size_t i = 5; i < 17; i++) EXPECT_TRUE(isLowerHex(name[i])) << utf8(name);
    const uint32_t ticks = hexValue(name.substr(5, 8));
    EXPECT_GE(ticks, ticksBefore);
    EXPECT_LE(ticks, ticksAfter);
    // Only the low half of the process id is kept: an id of 0x12345 would give "2345".
    EXPECT_EQ(hexValue(name.substr(13, 4)), GetCurrentProcessId() & 0xFFFF);
}

TEST_F(BuildHandoffScript, EmptyFileGivesAnEmptyContentField) {
    ASSERT_TRUE(writeFile(dir_ / L"vuoto.er", ""));
    ASSERT_TRUE(build(dir_ / L"vuoto.er"));
    expectNoMessage();
    EXPECT_EQ(text(), scriptFor("dnVvdG8uZXI=", ""));
    EXPECT_EQ(script_.length, 41u + 12u);
}

TEST_F(BuildHandoffScript, AccentedNameTravelsAsUtf8) {
    // 10 characters, 12 bytes in UTF-8: the base64 is that of the bytes.
    const std::wstring name = L"citt\u00e0 \u00e8.er";
    ASSERT_TRUE(writeFile(dir_ / name, "x"));
    ASSERT_TRUE(build(dir_ / name));
    expectNoMessage();
    EXPECT_EQ(text(), scriptFor("Y2l0dMOgIMOoLmVy", "eA=="));
}

// Every form of the path names the same file, sub\prova.er holding "abc"; relative forms are
// taken from the current folder, set to sub.
TEST_F(BuildHandoffScript, BaseNameFollowsTheLastSeparatorOfEitherKind) {
    ASSERT_TRUE(makeDirs(dir_ / L"sub"));
    ASSERT_TRUE(writeFile(dir_ / L"sub\\prova.er", "abc"));
    std::wstring slashed = dir_ / L"sub\\prova.er";
    // This turns every separator, so the path has no backslash left to find.
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    const std::wstring drive = dir_.path().substr(0, 2);  // "C:"
    const struct {
        const char* what;
        std::wstring path;
        std::wstring baseName;
    } forms[] = {
        {"backslashes", dir_ / L"sub\\prova.er", L"prova.er"},
        {"slashes", slashed, L"prova.er"},
        {"slash last", dir_ / L"sub/prova.er", L"prova.er"},
        {"backslash last", dir_.path() + L"/sub\\prova.er", L"prova.er"},
        {"name alone", L"prova.er", L"prova.er"},
        // A drive-relative path: the colon does not separate, so "C:prova.er" is the name.
        {"drive and name", drive + L"prova.er", drive + L"prova.er"},
    };
    wchar_t saved[MAX_PATH + 1] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
    // The current folder belongs to the whole process, so it is saved before and restored after
    // the loop.
    ASSERT_TRUE(SetCurrentDirectoryW((dir_ / L"sub").c_str()));
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        free(script_.bytes);
        // Zeroed right after the free, so that a build which leaves the struct alone cannot lead
        // TearDown to free the same bytes again.
        script_ = {};
        ASSERT_TRUE(build(form.path)) << utf8(form.path);
        const std::string nameBase64 = fieldOf(text(), "nome64");
        std::string name;
        EXPECT_TRUE(decodeBase64Strict(nameBase64, &name)) << nameBase64;
        EXPECT_EQ(name, utf8(form.baseName));
        // The name was checked by decoding it; reusing its base64 here checks all the text around
        // it.
        EXPECT_EQ(text(), scriptFor(nameBase64, "YWJj"));
    }
    SetCurrentDirectoryW(saved);
    expectNoMessage();
}

TEST_F(BuildHandoffScript, FileOfSixteenMebibytesIsAccepted) {
    const size_t size = 16777216;
    std::string bytes(size, '\0');
    // 131 times i repeats every 256 bytes, and the shifted term adds one more every 8192, so
    // blocks that are swapped or read twice show: byte 0 is 0 and byte 8192 is 1.
    for (size_t i = 0; i < size; i++) bytes[i] = (char)(i * 131 + (i >> 13));
    ASSERT_TRUE(writeFile(dir_ / L"grande.er", bytes));
    ASSERT_TRUE(build(dir_ / L"grande.er"));
    expectNoMessage();

    const std::string prefix = "erFileEsterno({\"nome64\":\"Z3JhbmRlLmVy\",\"dati\":\"";
    const std::string suffix = "\"});\r\n";
    // Each group of three bytes, the last one rounded up, gives four characters: 5592406 groups
    // make 22369624.
    const size_t encoded = 4 * ((size + 2) / 3);
    ASSERT_EQ(script_.length, prefix.size() + encoded + suffix.size());
    EXPECT_EQ(script_.length, 41u + 12u + 22369624u);
    const std::string script = text();
    EXPECT_EQ(script.substr(0, prefix.size()), prefix);
    EXPECT_EQ(script.substr(script.size() - suffix.size()), suffix);

    // 16777216 = 3 * 5592405 + 1: the last byte stands alone in its group.
    const std::string data = fieldOf(script, "dati");
    ASSERT_EQ(data.size(), encoded);
    EXPECT_EQ(data.substr(data.size() - 2), "==");
    std::string decoded;
    ASSERT_TRUE(decodeBase64Strict(data, &decoded));
    // EXPECT_EQ would print both strings, 16 MiB each, on a failure.
    EXPECT_TRUE(decoded == bytes) << "the content field does not decode to the file's bytes";
}

TEST_F(BuildHandoffScript, FileOneByteOverTheLimitGivesTheMessage) {
    const std::wstring path = dir_ / L"troppo.er";
    {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        // Moving the end of the file gives it its size, 16777216 + 1, without writing the content.
        size.QuadPart = 16777217;
        const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        // Closed before the assertion, which may leave the test, and before the build: this handle
        // shares nothing, so while open it would cause a read failure of its own.
        CloseHandle(file);
        ASSERT_TRUE(sized);
    }
    EXPECT_FALSE(build(path));
    expectReadFailureMessage(path);
}

TEST_F(BuildHandoffScript, MissingFileGivesTheMessage) {
    const std::wstring path = dir_ / L"assente.er";
    EXPECT_FALSE(build(path));
    expectReadFailureMessage(path);
}

TEST_F(BuildHandoffScript, FolderGivesTheMessage) {
    ASSERT_TRUE(makeDirs(dir_ / L"cartella.er"));
    EXPECT_FALSE(build(dir_ / L"cartella.er"));
    expectReadFailureMessage(dir_ / L"cartella.er");
}

TEST_F(BuildHandoffScript, FileOpenForWritingElsewhereIsStillRead) {
    ASSERT_TRUE(writeFile(dir_ / L"prova.er", "abc"));
    // The handle has write access and lets others only read. Windows then admits a reader only if
    // that reader in turn shares writing, so this succeeds only with such an open.
    HeldFile editor(dir_ / L"prova.er", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(editor.held());
    ASSERT_TRUE(build(dir_ / L"prova.er"));
    expectNoMessage();
    EXPECT_EQ(text(), scriptFor("cHJvdmEuZXI=", "YWJj"));
}

TEST_F(BuildHandoffScript, FileLockedAgainstReadingGivesTheMessage) {
    ASSERT_TRUE(writeFile(dir_ / L"prova.er", "abc"));
    // With a share mode of 0 no other open can succeed, however much the reader itself shares.
    HeldFile locker(dir_ / L"prova.er", GENERIC_READ, 0);
    ASSERT_TRUE(locker.held());
    EXPECT_FALSE(build(dir_ / L"prova.er"));
    expectReadFailureMessage(dir_ / L"prova.er");
}

// The message is composed in 2176 characters: 30 before the path, 69 after it and the terminator.
TEST_F(BuildHandoffScript, MessageHoldsPathsOfUpTo2076Characters) {
    // 30 + 2076 + 69 characters and the terminator fill the 2176 exactly.
    const std::wstring fits = pathOfLength(dir_ / L"assente", 2076);
    EXPECT_FALSE(build(fits));
    expectReadFailureMessage(fits);

    // The first message would otherwise still be counted by the check below.
    capture_.clear();
    const std::wstring tooLong = pathOfLength(dir_ / L"assente", 2077);
    // One character more would need 2177: the build still fails, but no box is shown.
    EXPECT_FALSE(build(tooLong));
    expectNoMessage();
}
