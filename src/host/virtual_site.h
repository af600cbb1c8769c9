#pragma once
// The private origin the page is served from, and what each request to it receives. Pure: no
// Windows header, so it builds and is tested without the engine.
#include <stdint.h>

struct EmbeddedPage;
struct HandoffScript;

// Under ".example", which RFC 2606 reserves: the name belongs to no real host. Lowercase; every
// comparison with served URLs is case-sensitive.
#define VIRTUAL_HOST L"schemora.example"
#define VIRTUAL_ORIGIN L"https://" VIRTUAL_HOST L"/"

const uint32_t START_URL_CAPACITY = 256;
const uint32_t SCRIPT_URL_CAPACITY = 128;

// Filled once before the first engine start; it only refers to the launcher's buffers.
struct VirtualSite {
    const unsigned char* page;
    uint64_t pageLength;
    wchar_t startUrl[START_URL_CAPACITY];    // origin + "index.html", + "#apri=" + script name
    wchar_t scriptUrl[SCRIPT_URL_CAPACITY];  // origin + script name; empty without a script
    const unsigned char* script;             // null without a script
    uint64_t scriptLength;
};
extern VirtualSite virtualSite;

struct VirtualAnswer {
    int status;
    const wchar_t* reason;
    const wchar_t* headers;  // two header lines joined by CR LF, nothing after the second
    const unsigned char* body;
    uint64_t length;
};

// The script is dropped, and the page served without the hand-off, when its URLs do not fit.
void prepareVirtualSite(const EmbeddedPage* page, const HandoffScript* script);
// The page, the script or an empty "Not Found", by the URL's path alone.
VirtualAnswer answerVirtualRequest(const wchar_t* url);
