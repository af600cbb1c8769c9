// libFuzzer target: the file URL of the exported page, from a UTF-8 path (the input up to its
// first NUL), into a buffer of exactly FILE_URL_CAPACITY characters.
//
// - It fits exactly when every piece finds room for an escape and the terminator: before each
//   byte the URL holds at most FILE_URL_CAPACITY - 5 characters.
// - A URL that fits decodes back to the path: "file://" for a path that starts with two
//   backslashes (which it drops), else "file:///", then each byte as itself when unreserved, '/'
//   for a backslash, or '%' and two upper-case hex digits.
#include "fallback/fallback.h"

#include "fuzz_check.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

static bool isUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != 0 && strchr("-./:_~", c) != nullptr);
}

static int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return (int)(c - L'0');
    if (c >= L'A' && c <= L'F') return (int)(c - L'A') + 10;
    return -1;  // lower case is not what the encoder writes
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path((const char*)data, strnlen((const char*)data, size));
    const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    const std::string rest = network ? path.substr(2) : path;
    const std::string prefix = network ? "file://" : "file:///";

    // The URL's length before each byte, and whether each found its room.
    size_t length = prefix.size();
    bool fits = true;
    for (unsigned char c : rest) {
        if (length + 4 > FILE_URL_CAPACITY - 1) fits = false;
        length += c == '\\' || isUnreserved(c) ? 1 : 3;
    }

    char* pathCopy = (char*)malloc(path.size() + 1);
    wchar_t* url = (wchar_t*)malloc(FILE_URL_CAPACITY * sizeof(wchar_t));
    FUZZ_CHECK(pathCopy != nullptr && url != nullptr);
    memcpy(pathCopy, path.c_str(), path.size() + 1);
    const bool ok = encodeFileUrl((const unsigned char*)pathCopy, url);
    FUZZ_CHECK(ok == fits);
    if (ok) {
        FUZZ_CHECK(length < FILE_URL_CAPACITY && url[length] == 0);
        for (size_t i = 0; i < prefix.size(); i++) FUZZ_CHECK(url[i] == (wchar_t)prefix[i]);
        std::string decoded;
        for (size_t i = prefix.size(); i < length; i++) {
            const wchar_t c = url[i];
            FUZZ_CHECK(c != 0 && c < 0x80);
            if (c == L'%') {
                FUZZ_CHECK(i + 2 < length);
                const int high = hexValue(url[i + 1]), low = hexValue(url[i + 2]);
                FUZZ_CHECK(high >= 0 && low >= 0);
                const unsigned char byte = (unsigned char)(high * 16 + low);
                FUZZ_CHECK(byte != '\\' && !isUnreserved(byte));  // escaped only when it must be
                decoded += (char)byte;
                i += 2;
            } else {
                FUZZ_CHECK(isUnreserved((unsigned char)c));
                decoded += (char)c;
            }
        }
        std::string expected = rest;
        for (char& c : expected) {
            if (c == '\\') c = '/';
        }
        FUZZ_CHECK(decoded == expected);
    }
    free(url);
    free(pathCopy);
    return 0;
}
