// buildFileUrl: the file URL from the page's UTF-16 path (Win32 converts it to UTF-8 first).
#include "fallback/fallback.h"

#include "url_buffer.h"

#include <gtest/gtest.h>

#include <string>

// Passes wide paths through buildFileUrl and compares the finished URL, so that the conversion to
// UTF-8 and the escaping are checked together. Each call gets its own UrlBuffer, whose text is
// read only after a success. After a refusal, spareUntouched shows that nothing was written past
// the URL's space.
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
        // One letter more than above: the URL stands at 6140 with a byte still to encode, which is
        // refused.
        std::wstring path = L"C:" + std::wstring(6140 - 8 - 2, L'a') + L"b";
        EXPECT_FALSE(buildFileUrl(path.c_str(), url.data()));
        EXPECT_TRUE(url.spareUntouched());
    }
    {
        SCOPED_TRACE("UTF-8 form longer than 6144 bytes");
        UrlBuffer url;
        // Only 2051 UTF-16 units, but each euro sign takes three bytes in UTF-8.
        std::wstring path = L"C:\\" + std::wstring(2048, L'\u20ac');  // 3 + 6144 bytes + terminator
        EXPECT_FALSE(buildFileUrl(path.c_str(), url.data()));
        EXPECT_TRUE(url.spareUntouched());
    }
}
