// Prefix matching with ASCII-only folding, and which links the host hands to the system.
#include "host/link_vetting.h"
#include "host/virtual_site.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs two tables of cases, one against startsWithFolded and one against isOpenableLink. Each row
// carries its inputs, the expected answer and a name; a parameterized fixture turns it into a test
// of its own, named after the row. The prefix rows also pin down what counts as inside the virtual
// origin, the link rows which schemes and lengths are accepted.
struct PrefixCase {
    const char* name;
    std::wstring text;
    std::wstring prefix;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrefixCase. Failures then show the row's name instead of a dump of its bytes.
void PrintTo(const PrefixCase& c, std::ostream* out) {
    *out << c.name;
}

// The last rows expect no match when the host runs on into another domain or a port, or ends
// without a slash. That holds only while VIRTUAL_ORIGIN reaches past the host name.
const PrefixCase PREFIX_CASES[] = {
    {"Same", L"apri:https://x", L"apri:", true},
    {"Capitals", L"APRI:https://x", L"apri:", true},
    {"MixedCase", L"Apri:x", L"apri:", true},
    {"PrefixInCapitals", L"apri:x", L"APRI:", true},
    {"ExactlyThePrefix", L"apri:", L"apri:", true},
    {"EmptyPrefix", L"anything", L"", true},
    {"TextShorterThanPrefix", L"apr", L"apri:", false},
    {"EmptyText", L"", L"apri:", false},
    {"OtherLetter", L"apro:x", L"apri:", false},
    // only 'A'..'Z' fold: '@' (0x40) and '[' (0x5B) sit beside them and stay as they are
    {"AtSignIsNotBackquote", L"@", L"`", false},
    {"BracketIsNotBrace", L"[", L"{", false},
    {"AccentedCapitalDoesNotFold", L"\u00C8", L"\u00E8", false},
    {"AccentedSame", L"\u00E8x", L"\u00E8", true},
    {"FullWidthDoesNotFold", L"\uFF21", L"\uFF41", false},
    {"FullWidthIsNotAscii", L"\uFF41", L"a", false},
    {"OriginInCapitals", L"HTTPS://SCHEMORA.EXAMPLE/index.html", VIRTUAL_ORIGIN, true},
    {"HostThatOnlyBeginsWithTheVirtualHost", L"https://" VIRTUAL_HOST L".evil.com/", VIRTUAL_ORIGIN, false},
    {"HostWithPortIsOutside", L"https://" VIRTUAL_HOST L":8443/", VIRTUAL_ORIGIN, false},
    {"OriginWithoutSlash", L"https://" VIRTUAL_HOST, VIRTUAL_ORIGIN, false},
    {"HttpIsOutside", L"http://" VIRTUAL_HOST L"/", VIRTUAL_ORIGIN, false},
};

class FoldedPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(FoldedPrefix, Matches) {
    EXPECT_EQ(startsWithFolded(GetParam().text.c_str(), GetParam().prefix.c_str()), GetParam().matches);
}

// GoogleTest needs these names to be unique and made of ASCII letters, digits or underscores, so a
// new row's name must be too.
INSTANTIATE_TEST_SUITE_P(Cases, FoldedPrefix, ::testing::ValuesIn(PREFIX_CASES),
                         [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    std::wstring link;
    bool opened;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

std::wstring linkOfLength(const std::wstring& start, size_t length) {
    return start + std::wstring(length - start.size(), L'a');
}

// The limit counts the whole link, scheme included: 4000 characters pass and 4001 do not. Nothing
// is trimmed, so a leading space is enough for a refusal.
const LinkCase LINK_CASES[] = {
    {"Https", L"https://example.com/percorso?q=1", true},
    {"Http", L"http://example.com/", true},
    {"Mailto", L"mailto:studente@example.com", true},
    {"SchemeInCapitals", L"HTTPS://EXAMPLE.COM/", true},
    {"MailtoInCapitals", L"MAILTO:a@b", true},
    {"File", L"file:///C:/Windows/notepad.exe", false},
    {"Ftp", L"ftp://example.com/", false},
    {"Data", L"data:text/html,<b>x</b>", false},
    {"About", L"about:blank", false},
    {"JavaScript", L"javascript:alert(1)", false},
    {"Relative", L"percorso/pagina.html", false},
    {"LeadingSpace", L" https://example.com/", false},
    {"HttpsWithoutSlashes", L"https:example.com", false},
    {"Empty", L"", false},
    {"Exactly4000", linkOfLength(L"https://example.com/", 4000), true},
    {"Exactly4001", linkOfLength(L"https://example.com/", 4001), false},
    {"Mailto4000", linkOfLength(L"mailto:", 4000), true},
};

class OpenableLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OpenableLinks, AreWebAndMailLinksOfBoundedLength) {
    // No row has a link of this length, so a count left unwritten for an accepted link shows up.
    uint64_t count = 12345;
    bool opened = isOpenableLink(GetParam().link.c_str(), &count);
    EXPECT_EQ(opened, GetParam().opened);
    // The count is the link's length without terminator. For a refused link nothing is required of
    // it.
    if (opened) EXPECT_EQ(count, GetParam().link.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenableLinks, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
