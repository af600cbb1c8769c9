// Version text of the runtime and the path rules for its folders.
#include "loader/runtime_version.h"

// Takes ASCII digits alone, because the parser gets a digit's value by subtracting L'0'.
static bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

static bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Reads stay within length, so text needs no terminator. The parts gather in a local copy that is
// stored only after the whole text has passed, so a failure leaves version as it was. Leading
// zeros are accepted: "086.0.0616.0" gives 86.0.616.0.
bool parseRuntimeVersion(const wchar_t* text, uint64_t length, RuntimeVersion* version) {
    RuntimeVersion parsed = {{0, 0, 0, 0}};
    uint64_t at = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0) {
            if (at >= length || text[at] != L'.') return false;
            at++;
        }
        uint64_t digits = 0;
        uint32_t value = 0;
        while (at < length && isDigit(text[at])) {
            if (++digits > 9) return false;  // keeps the value within 32 bits
            value = value * 10 + (uint32_t)(text[at] - L'0');
            at++;
        }
        // Counts digits instead of testing value, since "0" is a valid part while the empty one in
        // "1..2.3" is not.
        if (digits == 0) return false;
        parsed.parts[part] = value;
    }
    if (at != length) return false;
    *version = parsed;
    return true;
}

// Built from single bytes, so neither the alignment of the resource nor the machine's byte order
// matters.
static uint32_t littleEndian16(const unsigned char* bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8;
}

static uint32_t littleEndian32(const unsigned char* bytes) {
    return littleEndian16(bytes) | littleEndian16(bytes + 2) << 16;
}

bool fileVersionOfResource(const unsigned char* bytes, uint64_t size, RuntimeVersion* version) {
    // The root block: its length, its value's length and its type (three 16-bit words), the key
    // in UTF-16 with its terminator, then the value on the next 32-bit boundary: the fixed file
    // information, whose first word is its signature and whose third and fourth the file version.
    static const char KEY[] = "VS_VERSION_INFO";
    const uint64_t KEY_AT = 6, KEY_CHARACTERS = sizeof KEY;  // with the terminator
    // Rounds up to a multiple of 4: the key ends at 6 + 2 * 16 = 38, and (38 + 3) / 4 * 4 = 40.
    const uint64_t VALUE_AT = (KEY_AT + 2 * KEY_CHARACTERS + 3) / 4 * 4;
    const uint64_t FIXED_INFO_SIZE = 52, SIGNATURE = 0xFEEF04BD;
    if (bytes == nullptr || size < VALUE_AT + FIXED_INFO_SIZE) return false;
    const uint32_t blockLength = littleEndian16(bytes), valueLength = littleEndian16(bytes + 2);
    // blockLength may be less than size, so bytes after the root block are tolerated.
    if (blockLength < VALUE_AT + FIXED_INFO_SIZE || blockLength > size || valueLength < FIXED_INFO_SIZE) return false;
    for (uint64_t i = 0; i < KEY_CHARACTERS; i++) {
        if (littleEndian16(bytes + KEY_AT + 2 * i) != (uint32_t)(unsigned char)KEY[i]) return false;
    }
    const unsigned char* fixed = bytes + VALUE_AT;
    if (littleEndian32(fixed) != SIGNATURE) return false;
    // Each word packs two parts, the upper half first: 0x00560000 and 0x02680000 give 86.0.616.0.
    const uint32_t high = littleEndian32(fixed + 8), low = littleEndian32(fixed + 12);
    *version = {{high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF}};
    return true;
}

int compareRuntimeVersions(const RuntimeVersion& left, const RuntimeVersion& right) {
    for (int part = 0; part < 4; part++) {
        // The first differing part decides. Comparing instead of subtracting avoids unsigned
        // wraparound.
        if (left.parts[part] != right.parts[part]) return left.parts[part] < right.parts[part] ? -1 : 1;
    }
    return 0;
}

bool isSupportedRuntimeVersion(const RuntimeVersion& version) {
    static const RuntimeVersion MINIMUM = {{86, 0, 616, 0}};
    return compareRuntimeVersions(version, MINIMUM) >= 0;
}

bool formatRuntimeVersion(const RuntimeVersion& version, wchar_t* destination, uint64_t capacity) {
    wchar_t text[4 * 11];  // four parts of up to ten digits, three dots and the terminator
    uint64_t length = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0) text[length++] = L'.';
        wchar_t reversed[10];
        int count = 0;
        uint32_t value = version.parts[part];
        // Digits come out lowest first and are then copied in reverse. The body runs at least
        // once, so a zero part still writes "0".
        do {
            reversed[count++] = (wchar_t)(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            text[length++] = reversed[--count];
    }
    if (length + 1 > capacity) return false;
    for (uint64_t i = 0; i < length; i++)
        destination[i] = text[i];
    destination[length] = 0;
    return true;
}

// Each test reads the next character only after the previous one matched, so a short path is never
// read past its terminator. "\x" and "C:x" fail because they depend on the current drive or
// folder.
bool isFullyQualifiedPath(const wchar_t* path) {
    if (isSeparator(path[0])) return isSeparator(path[1]);
    bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return letter && path[1] == L':' && isSeparator(path[2]);
}

bool isFolderRelativePath(const wchar_t* path) {
    if (path[0] == 0 || isSeparator(path[0])) return false;
    for (const wchar_t* at = path; *at != 0; at++) {
        if (*at == L':') return false;  // a drive, or a stream name
    }
    return true;
}

// component points into path and is not terminated at length: "C:\runtime\148\" gives "148" with
// length 3, followed by the separator. An empty path or one of separators alone has no component.
bool lastPathComponent(const wchar_t* path, const wchar_t** component, uint64_t* length) {
    uint64_t end = 0;
    while (path[end] != 0)
        end++;
    while (end > 0 && isSeparator(path[end - 1]))
        end--;
    uint64_t start = end;
    while (start > 0 && !isSeparator(path[start - 1]))
        start--;
    if (start == end) return false;
    *component = path + start;
    *length = end - start;
    return true;
}

unsigned parseReleaseChannels(const wchar_t* text) {
    unsigned channels = 0;
    const wchar_t* at = text;
    while (true) {
        while (*at == L' ') at++;
        const wchar_t* start = at;
        while (*at != 0 && *at != L',' && *at != L' ') at++;
        const wchar_t* end = at;
        while (*at == L' ') at++;
        // After the trailing spaces, anything but a comma or the end means a second word, so "1 2"
        // is dropped whole.
        bool entryEnds = *at == 0 || *at == L',';
        // The length test keeps "12" from counting as channel 1. "0, 2" gives 1 | 4 = 5, and a
        // repeated number changes nothing.
        if (entryEnds && end - start == 1 && *start >= L'0' && *start <= L'3') channels |= 1u << (*start - L'0');
        while (*at != 0 && *at != L',') at++;
        if (*at == 0) return channels;
        at++;
    }
}
