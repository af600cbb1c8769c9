// The hand-off script's text, its file name, the base name it carries and the read-failure message.
#include "launcher/primitives.h"
#include "workspace/handoff.h"

#include "base64_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <wchar.h>

namespace {

// Checks the text the hand-off functions produce and that they stay inside the caller's buffer.
// Both compose helpers allocate the promised capacity plus marked spare elements, run the function
// and check the spare, so the tests calling them only look at the result. Scripts are compared
// with exact literals first, then, for random bytes, cut into their two base64 fields and decoded
// with the reference decoder. Base names are checked as text and as pointers into the path, script
// names and the read-failure message as exact text, the message up to the longest path that fits.
const unsigned char BYTE_FILL = 0xEE;
const wchar_t WIDE_FILL = L'#';
const size_t SPARE = 16;

// The three fixed parts are 25, 10 and 6 characters, together the 41 that the length checks add to
// the two base64 fields. The middle part cannot turn up inside a field, because base64 has no
// quote character.
const std::string SCRIPT_START = "erFileEsterno({\"nome64\":\"";
const std::string SCRIPT_MIDDLE = "\",\"dati\":\"";
const std::string SCRIPT_END = "\"});\r\n";

// Composes into a buffer of exactly handoffScriptCapacity bytes followed by marked spare bytes;
// the spare must come back untouched.
std::string compose(const std::string& name, const std::string& data) {
    // handoffScriptCapacity takes the data length first and the name length second, the reverse of
    // this helper and of composeHandoffScript.
    uint64_t capacity = handoffScriptCapacity(data.size(), name.size());
    std::vector<unsigned char> buffer((size_t)capacity + SPARE, BYTE_FILL);
    uint64_t length = composeHandoffScript((const unsigned char*)name.data(), name.size(),
                                           (const unsigned char*)data.data(), data.size(), buffer.data());
    EXPECT_LE(length, capacity) << "name " << name.size() << " bytes, data " << data.size() << " bytes";
    for (size_t i = (size_t)capacity; i < buffer.size(); i++) {
        EXPECT_EQ(buffer[i], BYTE_FILL) << "wrote past the capacity at " << i;
    }
    // A length beyond the capacity has already been reported above; cutting it here keeps the end
    // iterator inside the buffer.
    if (length > capacity) length = capacity;
    return std::string(buffer.begin(), buffer.begin() + (size_t)length);
}

// Returns the message, or an empty string when the path is refused; the buffer is then not read as
// text, so no terminator is needed. The spare is checked in both cases.
std::wstring composeMessage(const std::wstring& path, bool* ok) {
    std::vector<wchar_t> buffer(HANDOFF_MESSAGE_CAPACITY + SPARE, WIDE_FILL);
    *ok = composeReadFailureMessage(path.c_str(), buffer.data());
    for (size_t i = HANDOFF_MESSAGE_CAPACITY; i < buffer.size(); i++) {
        EXPECT_EQ(buffer[i], WIDE_FILL) << "wrote past the message buffer at " << i;
    }
    return *ok ? std::wstring(buffer.data()) : std::wstring();
}

}  // namespace

//--- script text

TEST(HandoffScriptText, ExampleFileGivesTheExactScript) {
    std::string script = compose("prova.er", "abc");
    EXPECT_EQ(script, "erFileEsterno({\"nome64\":\"cHJvdmEuZXI=\",\"dati\":\"YWJj\"});\r\n");
    // 25 + 12 + 10 + 4 + 6: the eight name bytes take three base64 groups, the three data bytes
    // one.
    EXPECT_EQ(script.size(), 57u);
}

TEST(HandoffScriptText, EmptyFileGivesAnEmptyDataField) {
    std::string script = compose("prova.er", "");
    EXPECT_EQ(script, "erFileEsterno({\"nome64\":\"cHJvdmEuZXI=\",\"dati\":\"\"});\r\n");
    EXPECT_EQ(script.size(), 41u + 12u);
}

TEST(HandoffScriptText, AccentedNameIsCarriedAsItsUtf8Bytes) {
    // "è.er" in UTF-8 is C3 A8 2E 65 72: five bytes, eight base64 characters for four letters.
    std::string script = compose("\xC3\xA8.er", "x");
    // C3 A8 2E becomes w6gu and the remaining 65 72 becomes ZXI=; the single data byte 78 becomes
    // eA==.
    EXPECT_EQ(script, "erFileEsterno({\"nome64\":\"w6guZXI=\",\"dati\":\"eA==\"});\r\n");
}

TEST(HandoffScriptText, CapacityHoldsEveryComposedLengthAndTheFieldsDecode) {
    // The fixed seed repeats the same bytes on each run, so a failing pair of lengths can be
    // reproduced. Bytes come from the whole range 0 to 255, so a name may hold zeros or invalid
    // UTF-8 and has to be taken by its length.
    std::mt19937 generator(4648);
    for (size_t nameLength = 0; nameLength <= 13; nameLength++) {
        for (size_t dataLength = 0; dataLength <= 70; dataLength++) {
            SCOPED_TRACE(testing::Message() << "name " << nameLength << " bytes, data " << dataLength << " bytes");
            std::string name(nameLength, '\0'), data(dataLength, '\0');
            for (char& c : name) c = (char)(generator() & 0xFF);
            for (char& c : data) c = (char)(generator() & 0xFF);
            std::string script = compose(name, data);
            // This has to stop the test on failure: with fewer characters than the fixed parts
            // need, the unsigned subtractions below could wrap.
            ASSERT_EQ(script.size(), 41 + base64Length(nameLength) + base64Length(dataLength));

            // Take the script apart and decode both fields.
            ASSERT_EQ(script.compare(0, SCRIPT_START.size(), SCRIPT_START), 0);
            ASSERT_EQ(script.compare(script.size() - SCRIPT_END.size(), SCRIPT_END.size(), SCRIPT_END), 0);
            size_t middle = script.find(SCRIPT_MIDDLE, SCRIPT_START.size());
            ASSERT_NE(middle, std::string::npos);
            std::string name64 = script.substr(SCRIPT_START.size(), middle - SCRIPT_START.size());
            // For prova.er and abc the middle part starts at 37, so the data field starts at 47
            // and has 57 - 6 - 37 - 10 = 4 characters.
            std::string data64 = script.substr(middle + SCRIPT_MIDDLE.size(),
                                               script.size() - SCRIPT_END.size() - middle - SCRIPT_MIDDLE.size());
            std::string decodedName, decodedData;
            ASSERT_TRUE(decodeBase64Strict(name64, &decodedName)) << name64;
            ASSERT_TRUE(decodeBase64Strict(data64, &decodedData)) << data64;
            EXPECT_EQ(decodedName, name);
            EXPECT_EQ(decodedData, data);
        }
    }
    // The capacity alone, up to the largest file and the longest name.
    const uint64_t dataSizes[] = {HANDOFF_MAX_FILE_SIZE - 2, HANDOFF_MAX_FILE_SIZE - 1, HANDOFF_MAX_FILE_SIZE};
    // Three consecutive sizes cover each remainder modulo 3, and so each amount of base64 padding.
    // Only numbers are computed here; no buffer of that size is allocated.
    for (uint64_t dataLength : dataSizes) {
        for (uint64_t nameLength = HANDOFF_NAME_UTF8_CAPACITY - 4; nameLength < HANDOFF_NAME_UTF8_CAPACITY; nameLength++) {
            // The capacity is an upper bound, so a larger value passes too.
            EXPECT_GE(handoffScriptCapacity(dataLength, nameLength),
                      41 + base64Length(nameLength) + base64Length(dataLength))
                << "name " << nameLength << ", data " << dataLength;
        }
    }
}

//--- base name

TEST(HandoffBaseName, OnlyBackslashAndSlashSeparate) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\schemi\\prova.er", L"prova.er"},
        {L"C:/schemi/prova.er", L"prova.er"},
        {L"prova.er", L"prova.er"},
        {L"C:prova.er", L"C:prova.er"},  // a drive's colon is part of the name
        {L"C:\\schemi/sotto\\prova.er", L"prova.er"},
        {L"\\\\server\\share\\schema con spazi.er", L"schema con spazi.er"},
        {L"C:\\schemi\\", L""},
        {L"C:\\schemi/", L""},
        {L"\\", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first);
        const wchar_t* base = baseNameOf(c.first);
        // The text is compared first, because the pointer check below relies on the expected
        // length: 18 - 8 = 10 for the first path. For a path ending in a separator the result
        // points at the terminator.
        EXPECT_STREQ(base, c.second);
        // The result points into the path itself.
        EXPECT_EQ(base, c.first + (wcslen(c.first) - wcslen(c.second)));
    }
}

//--- script name

TEST(HandoffName, TickCountAndLowProcessIdInLowercaseHex) {
    struct Case {
        uint32_t tickCount;
        uint32_t processId;
        const wchar_t* name;
    };
    // Each name holds eight digits of tick count and four of process id, both padded with zeros:
    // 0x1F2C4 loses its leading 1 and gives f2c4.
    const Case cases[] = {
        {0x0012ABCDu, 0x1F2C4u, L"apri-0012abcdf2c4.js"},
        {0, 0, L"apri-000000000000.js"},
        {1, 1, L"apri-000000010001.js"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, L"apri-ffffffffffff.js"},
        {0x0000A000u, 0x10000u, L"apri-0000a0000000.js"},  // only the low 16 bits of the id
        {0x89ABCDEFu, 0x000F0u, L"apri-89abcdef00f0.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tickCount << " / " << c.processId);
        std::vector<wchar_t> name(64 + SPARE, WIDE_FILL);
        formatHandoffName(c.tickCount, c.processId, name.data());
        EXPECT_STREQ(name.data(), c.name);
        for (size_t i = 64; i < name.size(); i++) ASSERT_EQ(name[i], WIDE_FILL);
    }
}

//--- read-failure message

TEST(HandoffReadFailureMessage, ExactText) {
    bool ok = false;
    std::wstring text = composeMessage(L"C:\\schemi\\prova.er", &ok);
    ASSERT_TRUE(ok);
    // Around the path stand 99 fixed characters: 30 up to the first line break, two line breaks,
    // and 67 in the closing sentence.
    EXPECT_EQ(text,
              L"Non riesco a leggere il file:\nC:\\schemi\\prova.er\n\n"
              L"Schemora si apre senza; il file si pu\u00f2 aprire con il pulsante Apri.");
}

TEST(HandoffReadFailureMessage, PathOf2076CharactersFitsAnd2077DoesNot) {
    const std::wstring prefix = L"C:\\";
    bool ok = false;
    std::wstring longest = prefix + std::wstring(2076 - prefix.size(), L'\u00e8');
    std::wstring text = composeMessage(longest, &ok);
    ASSERT_TRUE(ok);
    // 2076 + 99 fixed characters leave one place for the terminator, which makes the capacity
    // 2176. A change to the wording moves the limit of 2076.
    EXPECT_EQ(text.size(), HANDOFF_MESSAGE_CAPACITY - 1u) << "the message fills the buffer exactly";
    EXPECT_NE(text.find(L"\n" + longest + L"\n\n"), std::wstring::npos) << "the path is shown as received";

    // One more character leaves no room for the terminator. The helper still checks the spare, so
    // a refused call may not write past the buffer either.
    composeMessage(longest + L"x", &ok);
    EXPECT_FALSE(ok);
}
