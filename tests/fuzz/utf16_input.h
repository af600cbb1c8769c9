#pragma once
// Fuzz inputs read as UTF-16 little-endian code units, up to the first NUL unit (an odd last
// byte is dropped), into a NUL-terminated wide string.
#include <stddef.h>
#include <stdint.h>
#include <string>

inline std::wstring utf16Units(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t unit = (wchar_t)(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// ASCII-only lowering: the rule every prefix from the engine or the page is matched with.
inline std::wstring foldedAscii(std::wstring text) {
    for (wchar_t& unit : text) {
        if (unit >= L'A' && unit <= L'Z') unit = (wchar_t)(unit + 32);
    }
    return text;
}
