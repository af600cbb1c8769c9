// Requests are matched on the URL up to its query or fragment, code unit for code unit: no
// percent decoding, no dot segments, no case folding.
#include "host/virtual_site.h"

#include "launcher/primitives.h"
#include "page/page.h"
#include "workspace/handoff.h"

// Static storage starts zeroed, so until prepareVirtualSite runs no script can match and the page
// answer carries a null body of length 0.
VirtualSite virtualSite;

static const wchar_t* const PAGE_URL = VIRTUAL_ORIGIN L"index.html";

void prepareVirtualSite(const EmbeddedPage* page, const HandoffScript* script) {
    virtualSite.page = page->bytes;
    virtualSite.pageLength = page->length;
    // Both URLs have to fit before the script is recorded. If the first join succeeds and the
    // second fails, scriptUrl already holds text, which is why the fallback empties it again.
    if (script != nullptr && joinWide(virtualSite.scriptUrl, SCRIPT_URL_CAPACITY, VIRTUAL_ORIGIN, script->name) &&
        joinWide(virtualSite.startUrl, START_URL_CAPACITY, VIRTUAL_ORIGIN L"index.html#apri=", script->name)) {
        virtualSite.script = script->bytes;
        virtualSite.scriptLength = script->length;
        return;
    }
    virtualSite.scriptUrl[0] = 0;
    (void)joinWide(virtualSite.startUrl, START_URL_CAPACITY, PAGE_URL, L"");
    virtualSite.script = nullptr;
    virtualSite.scriptLength = 0;
}

VirtualAnswer answerVirtualRequest(const wchar_t* url) {
    static const wchar_t* const PAGE_HEADERS = L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store";
    static const wchar_t* const SCRIPT_HEADERS =
        L"Content-Type: text/javascript; charset=utf-8\r\nCache-Control: no-store";
    static const wchar_t* const NOT_FOUND_HEADERS = L"Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store";

    // For the bare origin followed by ?x=1 the count stops at 25, the length of the origin, so the
    // query plays no part in the comparisons below.
    uint64_t pathLength = 0;
    while (url[pathLength] != 0 && url[pathLength] != L'?' && url[pathLength] != L'#') pathLength++;

    if (spanEquals(url, pathLength, PAGE_URL) || spanEquals(url, pathLength, VIRTUAL_ORIGIN)) {
        // The answer borrows the launcher's buffer and static strings: the caller frees nothing.
        return {200, L"OK", PAGE_HEADERS, virtualSite.page, virtualSite.pageLength};
    }
    if (virtualSite.script != nullptr && virtualSite.scriptUrl[0] != 0 &&
        spanEquals(url, pathLength, virtualSite.scriptUrl)) {
        return {200, L"OK", SCRIPT_HEADERS, virtualSite.script, virtualSite.scriptLength};
    }
    return {404, L"Not Found", NOT_FOUND_HEADERS, nullptr, 0};
}
