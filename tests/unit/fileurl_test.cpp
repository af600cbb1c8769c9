// The exported page's file URL: percent-encoding, network paths and the URL buffer's bound.
#include "fallback/fallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t FILL = L'#';
const size_t SPARE = 16;  // marked characters after the 6144 the URL may use

// The URL buffer with marked room after its capacity, to catch writes past the bound.
struct UrlBuffer {
    UrlBuffer() : chars(FILE_URL_CAPACITY + SPARE, FILL) {}
    wchar_t* data() { return chars.data(); }
    std::wstring text() const { return std::wstring(chars.data()); }
    bool spareUntouched() const {
        for (size_t i = FILE_URL_CAPACITY; i < chars.size(); i++) {
            if (chars[i] != FILL) return false;
        }
        return true;
    }
    std::vector<wchar_t> chars;
};

bool encode(const std::string& utf8Path, UrlBuffer* url) {
    return encodeFileUrl((const unsigned char*)utf8Path.c_str(), url->data());
}

}  // namespace

TEST(FileUrl, PathWithSpaceAndAccentFromWideText) {
    UrlBuffer url;
    ASSERT_TRUE(buildFileUrl(L"C:\\dir with space\\\u00e8\\x", url.data()));
    EXPECT_EQ(url.text(), L"file:///C:/dir%20with%20space/%C3%A8/x");
}

TEST(FileUrl, BuildFileUrlPassesTheWholePathAsUtf8) {
    struct Case {
        const wchar_t* path;
        const wchar_t* url;
    };
    const Case cases[] = {
        {L"C:\\Users\\m.rossi\\AppData\\Local\\Schemora\\Schemora.html",
         L"file:///C:/Users/m.rossi/AppData/Local/Schemora/Schemora.html"},
        {L"\\\\server\\share\\x", L"file://server/share/x"},
        {L"D:\\a_b-c~d\\Schemora.html", L"file:///D:/a_b-c~d/Schemora.html"},
        {L"C:\\\u20ac\\\U0001F600", L"file:///C:/%E2%82%AC/%F0%9F%98%80"},  // three- and four-byte UTF-8
        {L"C:\\Perch\u00e9 s\u00ec", L"file:///C:/Perch%C3%A9%20s%C3%AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        UrlBuffer url;
        ASSERT_TRUE(buildFileUrl(c.path, url.data()));
        EXPECT_EQ(url.text(), c.url);
    }
}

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

TEST(FileUrl, BuildFileUrlKeepsTheSameBoundForWidePaths) {
    {
        SCOPED_TRACE("6139 characters, then a space");
        UrlBuffer url;
        std::wstring path = L"C:" + std::wstring(6139 - 8 - 2, L'a') + L" ";
        ASSERT_TRUE(buildFileUrl(path.c_str(), url.data()));
        EXPECT_EQ(url.text().size(), 6142u);
        EXPECT_EQ(url.text().substr(6139), L"%20");
    }
    {
        SCOPED_TRACE("6140 characters, then a letter");
        UrlBuffer url;
        std::wstring path = L"C:" + std::wstring(6140 - 8 - 2, L'a') + L"b";
        EXPECT_FALSE(buildFileUrl(path.c_str(), url.data()));
        EXPECT_TRUE(url.spareUntouched());
    }
    {
        SCOPED_TRACE("UTF-8 form longer than 6144 bytes");
        UrlBuffer url;
        std::wstring path = L"C:\\" + std::wstring(2048, L'\u20ac');  // 3 + 6144 bytes + terminator
        EXPECT_FALSE(buildFileUrl(path.c_str(), url.data()));
        EXPECT_TRUE(url.spareUntouched());
    }
}
