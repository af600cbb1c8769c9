// The platform-free primitives: joinWide, spanEquals, the byte helpers and base64.
#include "launcher/primitives.h"

#include "base64_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <string.h>
#include <wchar.h>

namespace {

const wchar_t FILL = L'#';

// A buffer pre-filled with a marker, so that any character written beyond what a call may touch,
// or written at all by a refused call, shows.
struct MarkedBuffer {
    explicit MarkedBuffer(size_t size, const wchar_t* start = L"") : chars(size, FILL) {
        for (size_t i = 0; start[i] != 0; i++) chars[i] = start[i];
        if (wcslen(start) < size) chars[wcslen(start)] = 0;
    }
    std::vector<wchar_t> chars;
};

std::string encode(const std::string& bytes) {
    std::string out(base64Length(bytes.size()) + 8, '\x7f');
    uint64_t written = base64Encode((const unsigned char*)bytes.data(), bytes.size(), (unsigned char*)&out[0]);
    // Nothing after the encoded characters is touched: no terminator, no spill.
    EXPECT_EQ(out.substr((size_t)written), std::string(out.size() - (size_t)written, '\x7f'));
    out.resize((size_t)written);
    return out;
}

}  // namespace

//--- joinWide

TEST(JoinWide, CapacityOfBothLengthsPlusTerminatorIsTheExactFit) {
    MarkedBuffer buffer(8);
    ASSERT_TRUE(joinWide(buffer.chars.data(), 6, L"ab", L"cde"));
    EXPECT_STREQ(buffer.chars.data(), L"abcde");
    EXPECT_EQ(buffer.chars[6], FILL) << "wrote past the terminator";
    EXPECT_EQ(buffer.chars[7], FILL);
}

TEST(JoinWide, OneCharacterShortIsRefusedAndNothingIsWritten) {
    MarkedBuffer buffer(8, L"old");
    std::vector<wchar_t> before = buffer.chars;
    EXPECT_FALSE(joinWide(buffer.chars.data(), 5, L"ab", L"cde"));
    EXPECT_EQ(buffer.chars, before);
}

TEST(JoinWide, AppendsInPlaceWhenTheDestinationHoldsLeft) {
    // Building a path piece by piece, as the callers do.
    MarkedBuffer buffer(32);
    ASSERT_TRUE(joinWide(buffer.chars.data(), 32, L"C:\\dati", L"\\Schemora"));
    ASSERT_TRUE(joinWide(buffer.chars.data(), 32, buffer.chars.data(), L"\\apri-*.js"));
    EXPECT_STREQ(buffer.chars.data(), L"C:\\dati\\Schemora\\apri-*.js");

    // "C:\dati\Schemora\apri-*.js" is 26 characters: + "x" fits 28, not 27.
    std::vector<wchar_t> before = buffer.chars;
    EXPECT_FALSE(joinWide(buffer.chars.data(), 27, buffer.chars.data(), L"x"));
    EXPECT_EQ(buffer.chars, before) << "a refused in-place append changed the buffer";
    ASSERT_TRUE(joinWide(buffer.chars.data(), 28, buffer.chars.data(), L"x"));
    EXPECT_STREQ(buffer.chars.data(), L"C:\\dati\\Schemora\\apri-*.jsx");
}

TEST(JoinWide, EmptyStrings) {
    {
        SCOPED_TRACE("two empty strings, capacity 1: a lone terminator");
        MarkedBuffer buffer(4, L"xyz");
        ASSERT_TRUE(joinWide(buffer.chars.data(), 1, L"", L""));
        EXPECT_EQ(buffer.chars[0], 0);
        EXPECT_EQ(buffer.chars[1], L'y');
    }
    {
        SCOPED_TRACE("two empty strings, capacity 0: refused");
        MarkedBuffer buffer(4, L"xyz");
        std::vector<wchar_t> before = buffer.chars;
        EXPECT_FALSE(joinWide(buffer.chars.data(), 0, L"", L""));
        EXPECT_EQ(buffer.chars, before);
    }
    {
        SCOPED_TRACE("an empty right copies left under the same capacity test");
        MarkedBuffer buffer(6);
        ASSERT_TRUE(joinWide(buffer.chars.data(), 4, L"abc", L""));
        EXPECT_STREQ(buffer.chars.data(), L"abc");
        EXPECT_EQ(buffer.chars[4], FILL);
        MarkedBuffer small(6, L"q");
        std::vector<wchar_t> before = small.chars;
        EXPECT_FALSE(joinWide(small.chars.data(), 3, L"abc", L""));
        EXPECT_EQ(small.chars, before);
    }
    {
        SCOPED_TRACE("an empty left gives right");
        MarkedBuffer buffer(6);
        ASSERT_TRUE(joinWide(buffer.chars.data(), 4, L"", L"abc"));
        EXPECT_STREQ(buffer.chars.data(), L"abc");
    }
}

//--- spanEquals

TEST(SpanEquals, ComparesTheCountedSpanExactly) {
    const wchar_t* request = L"index.html?a=1";
    struct Case {
        const wchar_t* span;
        uint64_t count;
        const wchar_t* text;
        bool equal;
    };
    const Case cases[] = {
        {request, 10, L"index.html", true},
        {request, 10, L"index.htm", false},   // text shorter than the span
        {request, 10, L"index.html?", false}, // text longer than the span
        {request, 10, L"INDEX.HTML", false},  // case-sensitive
        {request, 10, L"Index.html", false},
        {request, 9, L"index.html", false},
        {request, 0, L"", true},
        {request, 0, L"i", false},
        {L"\u00e8.html", 6, L"\u00c8.html", false},  // no folding beyond ASCII either
        {L"\u00e8.html", 6, L"\u00e8.html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span of " << c.count << " against \"" << c.text << "\"");
        EXPECT_EQ(spanEquals(c.span, c.count, c.text), c.equal);
    }
}

TEST(SpanEquals, NulInsideTheSpanMakesItUnequal) {
    const wchar_t span[] = {L'i', L'n', L'd', L'e', L'x', 0, L'h', L't', L'm', L'l'};
    EXPECT_FALSE(spanEquals(span, 10, L"index.html"));
    EXPECT_FALSE(spanEquals(span, 10, L"index"));
    EXPECT_TRUE(spanEquals(span, 5, L"index"));
    // A span without a terminator after its count.
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    EXPECT_TRUE(spanEquals(unterminated, 3, L"abc"));
}

//--- byte helpers

TEST(ByteHelpers, CompareReturnsTheUnsignedDifferenceOfTheFirstDifferingPair) {
    struct Case {
        std::vector<unsigned char> left, right;
        uint64_t count;
        int result;
    };
    const Case cases[] = {
        {{0x01}, {0xFF}, 1, 1 - 255},
        {{0xFF}, {0x01}, 1, 255 - 1},
        {{0x80}, {0x7F}, 1, 1},  // a signed-char comparison would give -255
        {{0x00}, {0x80}, 1, -128},
        {{7, 1, 9}, {7, 2, 0}, 3, -1},  // only the first difference counts
        {{7, 9, 1}, {7, 0, 2}, 3, 9},
        {{1, 2, 3}, {1, 2, 3}, 3, 0},
        {{1, 2, 3}, {1, 2, 4}, 2, 0},  // the difference lies past the count
        {{5}, {6}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with count " << c.count << ", expected " << c.result);
        EXPECT_EQ(compareBytes(c.left.data(), c.right.data(), c.count), c.result);
    }
}

TEST(ByteHelpers, MoveHandlesOverlapInBothDirectionsAndCopyCopies) {
    char forward[] = "0123456789";
    EXPECT_EQ(moveBytes(forward + 2, forward, 6), forward + 2);
    EXPECT_STREQ(forward, "0101234589");

    char backward[] = "0123456789";
    EXPECT_EQ(moveBytes(backward, backward + 2, 6), backward);
    EXPECT_STREQ(backward, "2345676789");

    char target[] = "abcdef";
    EXPECT_EQ(copyBytes(target + 1, "XYZ", 3), target + 1);
    EXPECT_STREQ(target, "aXYZef");
    EXPECT_EQ(moveBytes(target, "Q", 0), target);
    EXPECT_STREQ(target, "aXYZef");
}

//--- base64

const std::pair<const char*, const char*> RFC4648_VECTORS[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, Rfc4648TestVectors) {
    for (const auto& v : RFC4648_VECTORS) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(encode(v.first), v.second);
    }
}

// The sizes of the RFC's encodings of 0 to 6 bytes; six more bytes always take eight more
// characters (two whole groups). Every length up to 40 follows from the two.
TEST(Base64, LengthIsFourPerStartedGroupOfThree) {
    for (const auto& v : RFC4648_VECTORS) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(base64Length(strlen(v.first)), strlen(v.second));
    }
    for (uint64_t length = 0; length <= 40; length++) {
        SCOPED_TRACE(length);
        if (length >= 6) EXPECT_EQ(base64Length(length), base64Length(length - 6) + 8);
        std::string bytes((size_t)length, '\xA5');
        EXPECT_EQ(encode(bytes).size(), base64Length(length)) << "the encoder and its sizing disagree";
    }
    EXPECT_EQ(encode("").size(), 0u);
    EXPECT_EQ(encode(std::string(1, '\0')), "AA==");
    EXPECT_EQ(encode(std::string(2, '\0')), "AAA=");
    EXPECT_EQ(encode(std::string(3, '\0')), "AAAA");
    EXPECT_EQ(base64Length(16777216), 22369624u);  // the largest hand-off file: 5592406 groups
}

TEST(Base64, EveryByteValueInEveryPositionRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; b++) all.push_back((char)b);
    // Shifting the start puts each byte value in each of the three places of a group, and
    // the varying lengths end the text on one, two or three bytes.
    for (size_t shift = 0; shift < 3; shift++) {
        for (size_t trim = 0; trim < 3; trim++) {
            std::string bytes = all.substr(shift, all.size() - shift - trim);
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", trim " << trim);
            std::string text = encode(bytes);
            std::string decoded;
            ASSERT_TRUE(decodeBase64Strict(text, &decoded)) << text;
            EXPECT_EQ(decoded, bytes);
        }
    }
    for (int b = 0; b < 256; b++) {
        std::string one(1, (char)b);
        std::string decoded;
        ASSERT_TRUE(decodeBase64Strict(encode(one), &decoded)) << "byte " << b;
        EXPECT_EQ(decoded, one) << "byte " << b;
    }
}
