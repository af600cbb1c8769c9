// The line format between the stand-in runtime and the browser bridge.
#include "bridge.h"

#include <gtest/gtest.h>

TEST(StandinBridgeLine, FieldsComeBackAsTheyWent) {
    // The message case puts a tab, a line feed, a carriage return and a backslash in one field.
    // The last case holds text that already looks escaped and must not be unescaped once too
    // often.
    const BridgeFields cases[] = {
        {"hello", "1"},
        {"title", ""},
        {"message", "string", "https://schemora.example/index.html", "apri:https://example.com/\ta\nb\rc\\d"},
        {"", "", ""},
        {"title", "Schema universit\xc3\xa0.er \xe2\x80\x94 Schemora"},
        {"request", "7", "6", "GET", "https://schemora.example/a\\\\b\\t"},
    };
    for (const BridgeFields& fields : cases) {
        std::string line = encodeBridgeLine(fields);
        ASSERT_EQ(line.back(), '\n');
        // The decoder takes the line without its final newline. No raw line break may remain
        // inside, or a reader splitting on newlines would cut one message in two.
        std::string body = line.substr(0, line.size() - 1);
        EXPECT_EQ(body.find('\n'), std::string::npos) << body;
        EXPECT_EQ(body.find('\r'), std::string::npos) << body;
        BridgeFields back;
        ASSERT_TRUE(decodeBridgeLine(body, &back)) << body;
        EXPECT_EQ(back, fields) << body;
    }
    // Pins the exact bytes, which a round trip alone would not: the tab inside the first field
    // becomes a backslash and the letter t, the raw tab separates the fields, and the backslash is
    // doubled.
    EXPECT_EQ(encodeBridgeLine({"a\tb", "c\\"}), "a\\tb\tc\\\\\n");
}

TEST(StandinBridgeLine, UnknownEscapesAndATrailingBackslashAreRefused) {
    BridgeFields fields;
    EXPECT_FALSE(decodeBridgeLine("a\\qb", &fields));
    EXPECT_FALSE(decodeBridgeLine("ab\\", &fields));
}

TEST(StandinBridgeLine, Base64OfEveryTailLength) {
    // One leftover byte pads with two equals signs, two bytes with one, three with none. The last
    // input gives its length explicitly because its first byte is zero and would end a C string.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& c : cases) EXPECT_EQ(bridgeBase64(c.first), c.second) << c.first;
}
