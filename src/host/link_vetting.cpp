#include "host/link_vetting.h"

// Accented, non-Latin and full-width letters are left alone: they must match exactly.
static wchar_t foldAscii(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') ? (wchar_t)(unit | 0x20) : unit;
}

// A text shorter than the prefix fails where its terminator meets a unit of the prefix.
bool startsWithFolded(const wchar_t* text, const wchar_t* prefix) {
    for (uint64_t i = 0; prefix[i] != 0; i++) {
        if (foldAscii(text[i]) != foldAscii(prefix[i])) return false;
    }
    return true;
}

// A file, ftp, data or about URL, or a relative reference, is never opened.
bool isOpenableLink(const wchar_t* link, uint64_t* count) {
    if (!startsWithFolded(link, L"https://") && !startsWithFolded(link, L"http://") &&
        !startsWithFolded(link, L"mailto:")) {
        return false;
    }
    uint64_t length = 0;
    while (link[length] != 0) {
        if (++length > LONGEST_LINK) return false;
    }
    *count = length;
    return true;
}
