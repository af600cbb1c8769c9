// The loader's platform-free half: runtime version text, the minimum version, and which folder
// paths it accepts.
#include "loader/runtime_version.h"

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wchar.h>

namespace {

// One row of the parsing table. In a row with valid false the version member stays zero and is not
// compared; the test checks instead that the parser left its output alone.
struct VersionText {
    const wchar_t* text;
    bool valid;
    RuntimeVersion version;  // when valid
};

const VersionText VERSION_TEXTS[] = {
    {L"120.0.2210.91", true, {{120, 0, 2210, 91}}},
    {L"86.0.616.0", true, {{86, 0, 616, 0}}},
    {L"0.0.0.0", true, {{0, 0, 0, 0}}},
    {L"007.01.0.10", true, {{7, 1, 0, 10}}},
    {L"999999999.1.2.3", true, {{999999999, 1, 2, 3}}},
    {L"1000000000.1.2.3", false, {}},  // ten digits
    {L"120.0.2210", false, {}},
    {L"120.0.2210.91.1", false, {}},
    {L"120.0.2210.", false, {}},
    {L".0.2210.91", false, {}},
    {L"120..2210.91", false, {}},
    {L"120.0.2210.91 beta", false, {}},
    {L" 120.0.2210.91", false, {}},
    {L"120.0.2210.9a", false, {}},
    {L"-1.0.0.0", false, {}},
    {L"+1.0.0.0", false, {}},
    {L"", false, {}},
    {L"Application", false, {}},
};

TEST(RuntimeVersionText, ReadsFourDecimalPartsAndNothingElse) {
    for (const VersionText& expected : VERSION_TEXTS) {
        // The quotes keep the empty text and the leading blank visible in a failure message.
        SCOPED_TRACE(testing::Message() << "\"" << std::wstring(expected.text).c_str() << "\"");
        // The preset parts differ from one another and from what the rows hold in the same places.
        // A parser that stored parts as it went would be caught: "120.0.2210" would leave 120
        // where 11 was.
        RuntimeVersion version = {{11, 22, 33, 44}};
        bool valid = parseRuntimeVersion(expected.text, wcslen(expected.text), &version);
        EXPECT_EQ(valid, expected.valid);
        for (int part = 0; part < 4; part++) {
            // For a refused text, 11u * (part + 1) gives the preset back: 11, 22, 33, 44 for parts
            // 0 to 3.
            EXPECT_EQ(version.parts[part], expected.valid ? expected.version.parts[part] : 11u * (part + 1))
                << "part " << part << (expected.valid ? "" : ": a refused text changed the version");
        }
    }
}

TEST(RuntimeVersionText, ReadsOnlyTheGivenLength) {
    // A version at the end of a folder path, as the loader reads it: the text is not terminated
    // where the version ends.
    const wchar_t text[] = L"120.0.2210.91\\EBWebView";
    RuntimeVersion version = {};
    // "120.0.2210.91" is 13 characters long, so the backslash after it lies just outside the given
    // length.
    ASSERT_TRUE(parseRuntimeVersion(text, 13, &version));
    EXPECT_EQ(version.parts[3], 91u);
    // One character fewer cuts the last part from 91 to 9, and the shortened text is still a valid
    // version. The parser cannot notice a wrong length, so its caller has to pass the right one.
    ASSERT_TRUE(parseRuntimeVersion(text, 12, &version));
    EXPECT_EQ(version.parts[3], 9u);
    // One character more takes in the backslash, which is no digit, and the whole text is refused.
    EXPECT_FALSE(parseRuntimeVersion(text, 14, &version));
}

struct VersionOrder {
    RuntimeVersion left;
    RuntimeVersion right;
    int order;  // -1, 0, 1
};

// The result has to be exactly -1, 0 or 1, since it is compared with the number in the row and not
// just by its sign.
TEST(RuntimeVersionOrder, ComparesPartByPartAsNumbers) {
    // In the rows decided by the first, second or third part, the lower version mostly has the
    // larger parts after it, so a comparison that went on past the first difference would fail.
    // 4000000000 read as a signed 32-bit number would be negative and would sort below 1.
    const VersionOrder ORDERS[] = {
        {{{120, 0, 2210, 91}}, {{120, 0, 2210, 91}}, 0},
        {{{120, 0, 2210, 91}}, {{120, 0, 2210, 100}}, -1},  // 91 < 100 as numbers, not as text
        {{{121, 0, 0, 0}}, {{120, 9, 9999, 9999}}, 1},      // the first part decides
        {{{120, 1, 0, 0}}, {{120, 0, 9999, 9999}}, 1},
        {{{120, 0, 2211, 0}}, {{120, 0, 2210, 9999}}, 1},
        {{{4000000000u, 0, 0, 0}}, {{1, 0, 0, 0}}, 1},  // unsigned parts
    };
    for (const VersionOrder& order : ORDERS) {
        EXPECT_EQ(compareRuntimeVersions(order.left, order.right), order.order);
        // With the sides swapped the sign must turn around, while equal versions still give 0.
        // This keeps the order usable for choosing the newest of several versions whichever side
        // each one stands on.
        EXPECT_EQ(compareRuntimeVersions(order.right, order.left), -order.order);
    }
}

TEST(RuntimeVersionOrder, SupportedFrom86_0_616_0On) {
    const struct {
        RuntimeVersion version;
        bool supported;
    } CASES[] = {
        {{{86, 0, 616, 0}}, true},     {{{86, 0, 616, 1}}, true},         {{{86, 0, 617, 0}}, true},
        {{{86, 1, 0, 0}}, true},       {{{87, 0, 0, 0}}, true},           {{{146, 0, 3856, 49}}, true},
        {{{86, 0, 615, 9999}}, false}, {{{85, 9999, 9999, 9999}}, false}, {{{0, 0, 0, 0}}, false},
    };
    for (const auto& check : CASES) {
        const RuntimeVersion& v = check.version;
        EXPECT_EQ(isSupportedRuntimeVersion(v), check.supported)
            << v.parts[0] << "." << v.parts[1] << "." << v.parts[2] << "." << v.parts[3];
    }
}

// What the writer produces, the reader must turn into the same version, as long as no part has
// more than nine digits.
TEST(RuntimeVersionText, WritesWhatItReadsBack) {
    const RuntimeVersion VERSIONS[] = {
        {{0, 0, 0, 0}}, {{130, 0, 2849, 5}}, {{65535, 65535, 65535, 65535}}, {{4294967295u, 1, 10, 100}}};
    for (const RuntimeVersion& version : VERSIONS) {
        // The longest possible text is four parts of ten digits, three dots and the terminator, 44
        // characters in all, so 48 leaves room for any version.
        wchar_t text[48];
        ASSERT_TRUE(formatRuntimeVersion(version, text, 48));
        RuntimeVersion read = {};
        // Ten-digit parts are written, though the reader takes nine at most.
        if (version.parts[0] > 999999999u) {
            EXPECT_STREQ(text, L"4294967295.1.10.100");
            // Reading this text back would fail on its ten-digit first part, so the row ends with
            // the comparison of the text.
            continue;
        }
        ASSERT_TRUE(parseRuntimeVersion(text, wcslen(text), &read)) << std::wstring(text).size();
        EXPECT_EQ(compareRuntimeVersions(read, version), 0);
    }
}

TEST(RuntimeVersionText, WritingNeedsRoomForTheTerminatorAndRefusesOtherwise) {
    const RuntimeVersion version = {{130, 0, 2849, 5}};  // "130.0.2849.5", 12 characters
    // Fourteen places: twelve for the characters, index 12 for the terminator, and index 13 as a
    // mark beyond the capacity of 13 passed below.
    std::vector<wchar_t> exact(14, L'#');
    ASSERT_TRUE(formatRuntimeVersion(version, exact.data(), 13));
    EXPECT_STREQ(exact.data(), L"130.0.2849.5");
    EXPECT_EQ(exact[13], L'#') << "wrote past the terminator";
    std::vector<wchar_t> shortBuffer(14, L'#');
    // Twelve places would hold the characters but not the terminator. The writer must refuse
    // before it stores anything, so that no caller finds a cut or unterminated version in the
    // buffer.
    EXPECT_FALSE(formatRuntimeVersion(version, shortBuffer.data(), 12));
    EXPECT_EQ(shortBuffer, std::vector<wchar_t>(14, L'#')) << "a refused write touched the buffer";
}

//--- the version resource of a runtime library

// A root version block as resource compilers write it: its three words, the key, the fixed file
// information on the next 32-bit boundary, and one child block after it (a library's string
// table), which the reader passes over.
std::vector<unsigned char> versionBlock(uint32_t high, uint32_t low) {
    std::vector<unsigned char> bytes;
    // Appends 16 bits with the low byte first; the casts drop whatever lies above them.
    auto word = [&](uint32_t value) {
        bytes.push_back((unsigned char)value);
        bytes.push_back((unsigned char)(value >> 8));
    };
    // The low word goes first, so a 32-bit value is little-endian as a whole. The damage table
    // relies on this when it changes single bytes.
    auto dword = [&](uint32_t value) {
        word(value & 0xFFFF);
        word(value >> 16);
    };
    word(0);   // the length, filled in at the end
    word(52);  // the fixed file information
    word(0);   // binary
    // The key is stored in 16-bit characters: its 15 letters fill bytes 6 to 35, and the
    // terminator follows at 36.
    for (const char* c = "VS_VERSION_INFO"; *c != 0; c++) word((unsigned char)*c);
    word(0);
    word(0);  // to the 32-bit boundary: the value starts at 40
    // The signature that opens the fixed file information, at bytes 40 to 43. The structure's own
    // version follows at 44, and the file version at 48 and 52.
    dword(0xFEEF04BD);
    dword(0x00010000);
    dword(high);
    dword(low);
    dword(high);  // the product version, which the reader does not use
    dword(low);
    // Seven more values complete the 13 of the fixed information: 13 times 4 is the 52 bytes
    // announced above, and it ends before byte 92.
    for (int i = 0; i < 7; i++) dword(0);
    word(12);
    word(0);
    word(1);
    for (const char* c = "Var"; *c != 0; c++) word((unsigned char)*c);
    word(0);
    // The length is known only now. The block has 106 bytes, so byte 0 becomes 0x6A and byte 1
    // becomes 0.
    bytes[0] = (unsigned char)bytes.size();
    bytes[1] = (unsigned char)(bytes.size() >> 8);
    return bytes;
}

// One way to spoil the block of versionBlock: either a single byte is replaced or the end is cut
// off. With truncate set, value is not used.
struct DamagedBlock {
    const char* what;
    size_t at;            // the byte changed, or the size kept when `truncate`
    unsigned char value;  // its new value
    bool truncate;
};

// The offsets follow the layout of versionBlock and must change with it. Byte 34 is the last
// letter of the key, byte 7 the high half of its first letter, byte 36 its terminator, and byte 40
// the low byte of the signature. Byte 2 holds the value length, 52. In the block length, 0x10 in
// byte 1 makes 0x106A, far more than the 106 bytes present, and 91 in byte 0 is one short of the
// 92 where the fixed information ends.
const DamagedBlock DAMAGED_BLOCKS[] = {
    {"key misspelt", 6 + 2 * 14, 'X', false},
    {"key in 8-bit characters (its first two)", 7, 'S', false},
    {"key without its terminator", 6 + 2 * 15, '!', false},
    {"signature wrong", 40, 0xBE, false},
    {"value shorter than the fixed information", 2, 51, false},
    {"no value at all", 2, 0, false},
    {"block length beyond the resource", 1, 0x10, false},
    {"block length short of the fixed information", 0, 91, false},
    {"resource ends inside the fixed information", 91, 0, true},
    {"resource ends before the value", 39, 0, true},
    {"empty resource", 0, 0, true},
};

TEST(RuntimeVersionResource, ReadsTheFileVersionOfTheFixedInformation) {
    // Each 32-bit half carries two parts, the earlier one in its upper 16 bits: 0x0082 is 130,
    // 0x0B21 is 2849 and 0x0005 is 5.
    const std::vector<unsigned char> block = versionBlock(0x00820000, 0x0B210005);  // 130.0.2849.5
    RuntimeVersion version = {};
    ASSERT_TRUE(fileVersionOfResource(block.data(), block.size(), &version));
    const RuntimeVersion expected = {{130, 0, 2849, 5}};
    EXPECT_EQ(compareRuntimeVersions(version, expected), 0);
    // The resource's size as the system reports it may round the block up.
    std::vector<unsigned char> padded = block;
    // The block still gives its length as 106 while the resource now has 109 bytes. The reader
    // must accept a block shorter than its resource; only a longer one is refused.
    padded.resize(block.size() + 3, 0);
    ASSERT_TRUE(fileVersionOfResource(padded.data(), padded.size(), &version));
    EXPECT_EQ(compareRuntimeVersions(version, expected), 0);
    // With all bits set, each part must come out as 65535, so the upper halves have to be
    // extracted without a sign.
    const std::vector<unsigned char> top = versionBlock(0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_TRUE(fileVersionOfResource(top.data(), top.size(), &version));
    const RuntimeVersion highest = {{65535, 65535, 65535, 65535}};
    EXPECT_EQ(compareRuntimeVersions(version, highest), 0);
}

TEST(RuntimeVersionResource, RefusesABlockThatIsNotAWholeVersionBlock) {
    for (const DamagedBlock& damage : DAMAGED_BLOCKS) {
        SCOPED_TRACE(damage.what);
        // A fresh block for each row, so that the damage of one row does not carry over into the
        // next.
        std::vector<unsigned char> block = versionBlock(0x00820000, 0x0B210005);
        if (damage.truncate) {
            block.resize(damage.at);
        } else {
            block[damage.at] = damage.value;
        }
        RuntimeVersion version = {{11, 22, 33, 44}};
        // The empty row passes a null pointer with size 0, because data() of an empty vector may
        // or may not be null. The reader must check the size before it touches the bytes.
        EXPECT_FALSE(fileVersionOfResource(block.empty() ? nullptr : block.data(), block.size(), &version));
        const RuntimeVersion untouched = {{11, 22, 33, 44}};
        EXPECT_EQ(compareRuntimeVersions(version, untouched), 0) << "a refused block changed the version";
    }
}

//--- paths

struct PathKind {
    const wchar_t* path;
    bool fullyQualified;
    bool folderRelative;
};

TEST(RuntimePaths, FullyQualifiedOrFolderRelative) {
    // A drive counts only as a letter, a colon and a separator, so "C:", "C:runtime" and
    // "1:\runtime" are not fully qualified. A colon or a leading single separator also keeps a
    // path from being folder relative, while ".." is let through.
    const PathKind KINDS[] = {
        {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91", true, false},
        {L"c:/runtime", true, false},
        {L"\\\\server\\share\\runtime", true, false},
        {L"\\\\?\\C:\\runtime", true, false},
        {L"C:runtime", false, false},  // the current folder of drive C:
        {L"\\runtime", false, false},  // the root of the current drive
        {L"/runtime", false, false},
        {L"runtime\\120.0.2210.91", false, true},
        {L"120.0.2210.91", false, true},
        {L"..\\runtime", false, true},
        {L"runtime:stream", false, false},
        {L"", false, false},
        {L"C:", false, false},
        {L"1:\\runtime", false, false},
    };
    for (const PathKind& kind : KINDS) {
        SCOPED_TRACE(testing::Message() << "\"" << std::wstring(kind.path).c_str() << "\"");
        EXPECT_EQ(isFullyQualifiedPath(kind.path), kind.fullyQualified);
        EXPECT_EQ(isFolderRelativePath(kind.path), kind.folderRelative);
    }
}

// Both kinds of slash separate components, and several at the end are skipped together. A drive
// root gets no special treatment: "C:\" yields "C:". A path with nothing but separators has no
// component.
TEST(RuntimePaths, LastComponentLeavesTrailingSeparatorsOut) {
    const struct {
        const wchar_t* path;
        const wchar_t* component;  // nullptr: none
    } CASES[] = {
        {L"C:\\Edge\\Application\\120.0.2210.91", L"120.0.2210.91"},
        {L"C:\\Edge\\Application\\120.0.2210.91\\", L"120.0.2210.91"},
        {L"C:\\Edge\\Application\\120.0.2210.91\\\\", L"120.0.2210.91"},
        {L"C:/Edge/120.0.2210.91", L"120.0.2210.91"},
        {L"120.0.2210.91", L"120.0.2210.91"},
        {L"C:\\", L"C:"},
        {L"\\\\", nullptr},
        {L"", nullptr},
    };
    for (const auto& check : CASES) {
        SCOPED_TRACE(testing::Message() << "\"" << std::wstring(check.path).c_str() << "\"");
        const wchar_t* component = nullptr;
        uint64_t length = 0;
        bool found = lastPathComponent(check.path, &component, &length);
        // An assertion that ends the test, since after a mismatch the next line could build or
        // compare a string from a null pointer.
        ASSERT_EQ(found, check.component != nullptr);
        // The component comes as a pointer and a length because a separator, not a terminator, may
        // follow it.
        if (found) EXPECT_EQ(std::wstring(component, (size_t)length), check.component);
    }
}

}  // namespace

// WEBVIEW2_RELEASE_CHANNELS and the ReleaseChannels policy: channel numbers 0 to 3 separated by
// commas, as bits; what is not one of the four is left out, so a text may name none.
TEST(ReleaseChannels, ChannelNumbersSeparatedByCommas) {
    // Channel n sets bit n, so "0,2" gives 1 + 4 = 0x5 in either order. Blanks around a number and
    // empty entries do no harm, and a bad entry does not spoil its neighbours: "x,1" still gives
    // 0x2. "12" and "1 2" are one bad entry each, not channels 1 and 2.
    const struct {
        const wchar_t* text;
        unsigned channels;
    } CASES[] = {
        {L"0", 0x1},      {L"3", 0x8},     {L"0,2", 0x5}, {L"2,0", 0x5}, {L" 1 , 3 ", 0xA}, {L"0,1,2,3", 0xF},
        {L",,1,", 0x2},   {L"x,1", 0x2},   {L"", 0},      {L"4", 0},     {L"12", 0},        {L"1 2", 0},
        {L"-1", 0},       {L"1;2", 0},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(parseReleaseChannels(c.text), c.channels) << utf8(c.text);
    }
}
