// libFuzzer target: the virtual site's answer to any request URL. The first byte says whether a
// hand-off script is served; the rest is the URL as UTF-16. The answer must be the one an
// independent reading of the rules gives: the page for the page URL or the bare origin, the script
// for its URL, an empty "Not Found" for anything else, the query and fragment ignored and
// everything else compared exactly.
#include "host/virtual_site.h"
#include "page/page.h"
#include "workspace/handoff.h"

#include "fuzz_check.h"
#include "utf16_input.h"

#include <string.h>

static unsigned char PAGE[] = "<!DOCTYPE html><title>Schemora</title>";
static unsigned char SCRIPT[] = "erFileEsterno({\"nome64\":\"\",\"dati\":\"\"});\r\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool withScript = (data[0] & 1) != 0;
    const std::wstring url = utf16Units(data + 1, size - 1);

    EmbeddedPage page = {PAGE, (uint32_t)(sizeof PAGE - 1)};
    HandoffScript script = {};
    const std::wstring name = L"apri-0123456789ab.js";
    name.copy(script.name, name.size());
    script.bytes = SCRIPT;
    script.length = sizeof SCRIPT - 1;
    prepareVirtualSite(&page, withScript ? &script : nullptr);

    const std::wstring origin = VIRTUAL_ORIGIN;
    const std::wstring path = url.substr(0, url.find_first_of(L"?#"));
    enum { PAGE_ANSWER, SCRIPT_ANSWER, NOT_FOUND } expected = NOT_FOUND;
    if (path == origin || path == origin + L"index.html") {
        expected = PAGE_ANSWER;
    } else if (withScript && path == origin + name) {
        expected = SCRIPT_ANSWER;
    }

    const VirtualAnswer answer = answerVirtualRequest(url.c_str());
    const std::wstring headers = answer.headers;
    switch (expected) {
    case PAGE_ANSWER:
        FUZZ_CHECK(answer.status == 200 && wcscmp(answer.reason, L"OK") == 0);
        FUZZ_CHECK(headers == L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store");
        FUZZ_CHECK(answer.body == PAGE && answer.length == sizeof PAGE - 1);
        break;
    case SCRIPT_ANSWER:
        FUZZ_CHECK(answer.status == 200 && wcscmp(answer.reason, L"OK") == 0);
        FUZZ_CHECK(headers == L"Content-Type: text/javascript; charset=utf-8\r\nCache-Control: no-store");
        FUZZ_CHECK(answer.body == SCRIPT && answer.length == sizeof SCRIPT - 1);
        break;
    case NOT_FOUND:
        FUZZ_CHECK(answer.status == 404 && wcscmp(answer.reason, L"Not Found") == 0);
        FUZZ_CHECK(headers == L"Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store");
        FUZZ_CHECK(answer.length == 0);
        break;
    }
    return 0;
}
