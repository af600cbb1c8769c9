#pragma once
// The URL buffer of the file URL tests, with marked room after its capacity to catch writes past
// the bound.
#include "fallback/fallback.h"

#include <stddef.h>
#include <string>
#include <vector>

struct UrlBuffer {
    static constexpr wchar_t FILL = L'#';
    static constexpr size_t SPARE = 16;  // marked characters after the 6144 the URL may use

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
