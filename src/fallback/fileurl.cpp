// File URLs for the exported page: "file:///C:/..." or, for a network path, "file://server/...".
#include "fallback/fallback.h"

static bool isUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '/' || c == ':' || c == '_' || c == '~';
}

bool encodeFileUrl(const unsigned char* utf8Path, wchar_t* url) {
    static const char HEX[] = "0123456789ABCDEF";
    const unsigned char* at = utf8Path;
    const char* prefix = "file:///";
    if (at[0] == '\\' && at[1] == '\\') {
        prefix = "file://";  // the server's name becomes the URL's host
        at += 2;
    }
    uint32_t length = 0;
    while (*prefix != 0) url[length++] = (wchar_t)*prefix++;
    for (; *at != 0; at++) {
        // Room for the widest piece, an escape, plus the terminator.
        if (length + 4 > FILE_URL_CAPACITY - 1) return false;
        unsigned char c = *at;
        if (c == '\\') {
            url[length++] = L'/';
        } else if (isUnreserved(c)) {
            url[length++] = (wchar_t)c;
        } else {
            url[length++] = L'%';
            url[length++] = (wchar_t)HEX[c >> 4];
            url[length++] = (wchar_t)HEX[c & 15];
        }
    }
    url[length] = 0;
    return true;
}
