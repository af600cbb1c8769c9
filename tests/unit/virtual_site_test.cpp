// What each request to the private origin receives, and the URLs the site is prepared with.
#include "host/virtual_site.h"
#include "page/page.h"
#include "workspace/handoff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows append file names directly to this text, so it has to end with a slash.
const std::wstring ORIGIN = VIRTUAL_ORIGIN;
const wchar_t* const PAGE_HEADERS = L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store";
const wchar_t* const SCRIPT_HEADERS = L"Content-Type: text/javascript; charset=utf-8\r\nCache-Control: no-store";
const wchar_t* const NOT_FOUND_HEADERS = L"Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store";

// The tests compare the body by address, so an answer has to point at these very bytes and not at
// a copy. Being static, they also outlive each prepared site.
unsigned char PAGE_BYTES[] = "<!DOCTYPE html><title>Schemora</title>";
unsigned char SCRIPT_BYTES[] = "erFileEsterno({\"nome64\":\"YS5lcg==\",\"dati\":\"\"});\r\n";

EmbeddedPage page() {
    return {PAGE_BYTES, (uint32_t)(sizeof PAGE_BYTES - 1)};
}

// Builds a script record around SCRIPT_BYTES. The name must be shorter than the name array, as
// nothing here checks it.
HandoffScript script(const std::wstring& name) {
    HandoffScript script = {};
    // copy writes no terminator; the zeroed record supplies it.
    name.copy(script.name, name.size());
    script.bytes = SCRIPT_BYTES;
    script.length = sizeof SCRIPT_BYTES - 1;
    return script;
}

// The three answers a request can get; expectAnswer spells out what each one consists of.
enum Expected { PAGE, SCRIPT, NOT_FOUND };

struct RequestCase {
    const char* name;
    std::wstring url;
    Expected withScript;     // the site serves apri-0123456789ab.js
    Expected withoutScript;  // the site serves no script
};

// GoogleTest finds this by the argument's namespace and uses it to print a parameter, so it has to
// stay in the same namespace as RequestCase. Without it a failure would show the raw bytes of the
// row.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

const std::wstring NAME = L"apri-0123456789ab.js";

// A query or a fragment does not affect the match, but what stands before it is compared character
// by character: other case, a dot segment or "%2E" for the dot is not found. The table must stay
// below ORIGIN and NAME, because it is built from them at start-up and objects in one file are
// initialized in the order of their definition.
const RequestCase REQUEST_CASES[] = {
    {"Origin", ORIGIN, PAGE, PAGE},
    {"PageUrl", ORIGIN + L"index.html", PAGE, PAGE},
    {"PageUrlWithHandOffFragment", ORIGIN + L"index.html#apri=" + NAME, PAGE, PAGE},
    {"PageUrlWithQuery", ORIGIN + L"index.html?v=2", PAGE, PAGE},
    {"OriginWithQuery", ORIGIN + L"?x", PAGE, PAGE},
    {"OriginWithFragment", ORIGIN + L"#apri=" + NAME, PAGE, PAGE},
    {"PageInOtherCase", ORIGIN + L"Index.html", NOT_FOUND, NOT_FOUND},
    {"PageWithoutLastLetter", ORIGIN + L"index.htm", NOT_FOUND, NOT_FOUND},
    {"PageWithExtraLetter", ORIGIN + L"index.htmlx", NOT_FOUND, NOT_FOUND},
    {"PageBehindDotSegment", ORIGIN + L"./index.html", NOT_FOUND, NOT_FOUND},
    {"PagePercentEncoded", ORIGIN + L"index%2Ehtml", NOT_FOUND, NOT_FOUND},
    {"OriginWithoutSlash", L"https://" VIRTUAL_HOST, NOT_FOUND, NOT_FOUND},
    {"OriginInCapitals", L"HTTPS://" VIRTUAL_HOST L"/index.html", NOT_FOUND, NOT_FOUND},
    {"Script", ORIGIN + NAME, SCRIPT, NOT_FOUND},
    {"ScriptWithQuery", ORIGIN + NAME + L"?t=1", SCRIPT, NOT_FOUND},
    {"ScriptWithFragment", ORIGIN + NAME + L"#x", SCRIPT, NOT_FOUND},
    {"ScriptInOtherCase", ORIGIN + L"APRI-0123456789AB.js", NOT_FOUND, NOT_FOUND},
    {"OtherScriptName", ORIGIN + L"apri-0123456789ac.js", NOT_FOUND, NOT_FOUND},
    {"ScriptInSubfolder", ORIGIN + L"x/" + NAME, NOT_FOUND, NOT_FOUND},
    {"Icon", ORIGIN + L"favicon.ico", NOT_FOUND, NOT_FOUND},
    {"StyleSheet", ORIGIN + L"stile.css", NOT_FOUND, NOT_FOUND},
    {"Empty", L"", NOT_FOUND, NOT_FOUND},
    {"OtherOrigin", L"https://example.com/index.html", NOT_FOUND, NOT_FOUND},
};

// Empty, as it only ties the row type to the two tests below, which run once for each row.
class VirtualRequests : public ::testing::TestWithParam<RequestCase> {};

void expectAnswer(const VirtualAnswer& answer, Expected expected) {
    switch (expected) {
    case PAGE:
        EXPECT_EQ(answer.status, 200);
        EXPECT_STREQ(answer.reason, L"OK");
        EXPECT_STREQ(answer.headers, PAGE_HEADERS);
        EXPECT_EQ(answer.body, PAGE_BYTES);
        EXPECT_EQ(answer.length, sizeof PAGE_BYTES - 1) << "the page's trailing NUL is not sent";
        break;
    case SCRIPT:
        EXPECT_EQ(answer.status, 200);
        EXPECT_STREQ(answer.reason, L"OK");
        EXPECT_STREQ(answer.headers, SCRIPT_HEADERS);
        EXPECT_EQ(answer.body, SCRIPT_BYTES);
        EXPECT_EQ(answer.length, sizeof SCRIPT_BYTES - 1);
        break;
    case NOT_FOUND:
        EXPECT_EQ(answer.status, 404);
        EXPECT_STREQ(answer.reason, L"Not Found");
        EXPECT_STREQ(answer.headers, NOT_FOUND_HEADERS);
        // For a missing resource only the length is checked; the body pointer is left open.
        EXPECT_EQ(answer.length, 0u);
        break;
    }
}

TEST_P(VirtualRequests, WithAScript) {
    EmbeddedPage thePage = page();
    HandoffScript theScript = script(NAME);
    // The request function receives nothing but the URL, so the site has to be prepared first. The
    // prepared state is shared by the whole program, which is why each test prepares it anew
    // instead of relying on an earlier one.
    prepareVirtualSite(&thePage, &theScript);
    expectAnswer(answerVirtualRequest(GetParam().url.c_str()), GetParam().withScript);
}

TEST_P(VirtualRequests, WithoutAScript) {
    EmbeddedPage thePage = page();
    // A null script means there is no hand-off. The script's URL then gets the same 404 as an
    // unknown name.
    prepareVirtualSite(&thePage, nullptr);
    expectAnswer(answerVirtualRequest(GetParam().url.c_str()), GetParam().withoutScript);
}

// The row names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Urls, VirtualRequests, ::testing::ValuesIn(REQUEST_CASES),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(VirtualSite, StartUrlCarriesTheHandOffScript) {
    EmbeddedPage thePage = page();
    HandoffScript theScript = script(NAME);
    prepareVirtualSite(&thePage, &theScript);
    // The page learns the script's name from the fragment of the start URL, while scriptUrl is the
    // address under which the script itself is requested.
    EXPECT_EQ(std::wstring(virtualSite.startUrl), ORIGIN + L"index.html#apri=" + NAME);
    EXPECT_EQ(std::wstring(virtualSite.scriptUrl), ORIGIN + NAME);
    EXPECT_EQ(virtualSite.script, SCRIPT_BYTES);
    EXPECT_EQ(virtualSite.scriptLength, sizeof SCRIPT_BYTES - 1);
}

TEST(VirtualSite, WithoutAScriptStartsAtThePlainPage) {
    EmbeddedPage thePage = page();
    HandoffScript theScript = script(NAME);
    prepareVirtualSite(&thePage, &theScript);  // a first preparation with a script leaves nothing behind
    prepareVirtualSite(&thePage, nullptr);
    EXPECT_EQ(std::wstring(virtualSite.startUrl), ORIGIN + L"index.html");
    // An empty script URL must not match the empty request URL; the "Empty" row expects a 404 with
    // and without a script.
    EXPECT_EQ(std::wstring(virtualSite.scriptUrl), L"");
    EXPECT_EQ(virtualSite.script, nullptr);
}

// The origin leaves room for the longest name a hand-off script can carry, so the hand-off is
// never turned off for want of room in either URL.
TEST(VirtualSite, TheLongestScriptNameFitsBothUrls) {
    EmbeddedPage thePage = page();
    // The name array's size in characters, less one for the terminator.
    const size_t longest = sizeof(HandoffScript::name) / sizeof(wchar_t) - 1;
    // ".js" takes three characters, so the whole name fills the array up to its terminator.
    HandoffScript theScript = script(std::wstring(longest - 3, L'a') + L".js");
    prepareVirtualSite(&thePage, &theScript);
    // A null script here would mean that the preparation had dropped the hand-off; the URLs would
    // then not be worth comparing.
    ASSERT_NE(virtualSite.script, nullptr);
    EXPECT_EQ(std::wstring(virtualSite.scriptUrl), ORIGIN + theScript.name);
    EXPECT_EQ(std::wstring(virtualSite.startUrl), ORIGIN + L"index.html#apri=" + theScript.name);
}

}  // namespace
