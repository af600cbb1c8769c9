// The exported page's file URL: percent-encoding, network paths and the URL buffer's bound (the
// platform-free encodeFileUrl; fileurl_wide_test.cpp has buildFileUrl, which converts from UTF-16).
#include "fallback/fallback.h"

#include "url_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool encode(const std::string& utf8Path, UrlBuffer* url) {
    return encodeFileUrl((const unsigned char*)utf8Path.c_str(), url->data());
}

}  // namespace

TEST(FileUrl, OnlyUnreservedBytesStayAndEveryOtherIsEscapedInUpperCase) {
    const std::string unchanged =
        "-./:_~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int b = 1; b < 256; b++) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        std::wstring expected = L"file:///";
        if (b == '\\') {
            expected += L"/";
        } else if (unchanged.find((char)b) != std::string::npos) {
            expected += (wchar_t)b;
        } else {
            const char* hex = "0123456789ABCDEF";
            expected += L'%';
            expected += (wchar_t)hex[b >> 4];
            expected += (wchar_t)hex[b & 15];
        }
        UrlBuffer url;
        ASSERT_TRUE(encode(std::string(1, (char)b), &url));
        EXPECT_EQ(url.text(), expected);
    }
}

TEST(FileUrl, OnlyTwoLeadingBackslashesMakeANetworkPath) {
    const std::pair<std::string, std::wstring> cases[] = {
        {"\\\\server\\share\\x", L"file://server/share/x"},
        {"\\\\", L"file://"},
        {"\\x", L"file:////x"},
        {"\\\\\\x", L"file:///x"},  // only the first two backslashes are dropped
        {"C:\\\\x", L"file:///C://x"},
        {"", L"file:///"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        UrlBuffer url;
        ASSERT_TRUE(encode(c.first, &url));
        EXPECT_EQ(url.text(), c.second);
    }
}

// The bound: before each byte the URL must have at most 6139 characters, since an escape takes
// three more and the terminator one. So 6139 characters still take an escape (6142), and 6140
// characters with any byte left to encode fail, even a byte that adds a single character.
TEST(FileUrl, BoundFallsExactlyAtSixThousandOneHundredForty) {
    struct Case {
        std::string what;
        std::string path;
        bool fits;
        size_t length;  // of the URL, when it fits
    };
    // The prefixes: "file:///" is 8 characters, "file://" 7.
    const Case cases[] = {
        {"6139 then an escape", std::string(6139 - 8, 'a') + " ", true, 6142},
        {"6139 then a plain byte", std::string(6139 - 8, 'a') + "b", true, 6140},
        {"6140 and nothing left", std::string(6140 - 8, 'a'), true, 6140},
        {"6140 then a plain byte", std::string(6140 - 8, 'a') + "b", false, 0},
        {"6140 then a backslash", std::string(6140 - 8, 'a') + "\\", false, 0},
        {"6140 then an escape", std::string(6140 - 8, 'a') + " ", false, 0},
        // "file:///C:" is 10 characters and 2043 escapes bring it to 6139.
        {"escapes up to 6139, then one more", "C:" + std::string(2043, '\xC3') + " ", true, 6142},
        {"network: 6139 then an escape", "\\\\" + std::string(6139 - 7, 's') + "\xE8", true, 6142},
        {"network: 6140 then a plain byte", "\\\\" + std::string(6140 - 7, 's') + "t", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UrlBuffer url;
        EXPECT_EQ(encode(c.path, &url), c.fits);
        EXPECT_TRUE(url.spareUntouched()) << "wrote past the URL buffer";
        if (c.fits) {
            EXPECT_EQ(url.text().size(), c.length);
        }
    }
}
