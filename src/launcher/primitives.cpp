// The platform-free half of the primitives: string composition, byte helpers and base64.
#include "launcher/primitives.h"

#include <string.h>

uint64_t wideLength(const wchar_t* text) {
    uint64_t length = 0;
    while (text[length] != 0) length++;
    return length;
}

// Composes left + right into destination, or refuses without writing anything. The destination
// may be the buffer that holds left, which is how paths are built up piece by piece.
bool joinWide(wchar_t* destination, uint64_t capacity, const wchar_t* left, const wchar_t* right) {
    uint64_t leftLength = wideLength(left);
    uint64_t rightLength = wideLength(right);
    if (leftLength + rightLength + 1 > capacity) return false;
    moveBytes(destination, left, leftLength * sizeof(wchar_t));
    copyBytes(destination + leftLength, right, (rightLength + 1) * sizeof(wchar_t));
    return true;
}

bool spanEquals(const wchar_t* span, uint64_t count, const wchar_t* text) {
    for (uint64_t i = 0; i < count; i++) {
        if (text[i] == 0 || span[i] != text[i]) return false;
    }
    return text[count] == 0;
}

void* copyBytes(void* destination, const void* source, uint64_t count) {
    if (count != 0) memcpy(destination, source, (size_t)count);
    return destination;
}

void* moveBytes(void* destination, const void* source, uint64_t count) {
    if (count != 0) memmove(destination, source, (size_t)count);
    return destination;
}

// Unlike memcmp, the result is the exact difference of the first differing pair.
int compareBytes(const void* left, const void* right, uint64_t count) {
    const unsigned char* a = (const unsigned char*)left;
    const unsigned char* b = (const unsigned char*)right;
    for (uint64_t i = 0; i < count; i++) {
        if (a[i] != b[i]) return (int)a[i] - (int)b[i];
    }
    return 0;
}

uint64_t base64Length(uint64_t length) {
    return (length + 2) / 3 * 4;
}

// RFC 4648 base64 with padding and no line breaks; the caller sizes the output with base64Length.
uint64_t base64Encode(const unsigned char* bytes, uint64_t length, unsigned char* output) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned char* out = output;
    uint64_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t group = ((uint32_t)bytes[i] << 16) | ((uint32_t)bytes[i + 1] << 8) | bytes[i + 2];
        out[0] = (unsigned char)ALPHABET[(group >> 18) & 63];
        out[1] = (unsigned char)ALPHABET[(group >> 12) & 63];
        out[2] = (unsigned char)ALPHABET[(group >> 6) & 63];
        out[3] = (unsigned char)ALPHABET[group & 63];
        out += 4;
    }
    uint64_t rest = length - i;
    if (rest != 0) {
        uint32_t group = (uint32_t)bytes[i] << 16;
        if (rest == 2) group |= (uint32_t)bytes[i + 1] << 8;
        out[0] = (unsigned char)ALPHABET[(group >> 18) & 63];
        out[1] = (unsigned char)ALPHABET[(group >> 12) & 63];
        out[2] = rest == 2 ? (unsigned char)ALPHABET[(group >> 6) & 63] : (unsigned char)'=';
        out[3] = '=';
        out += 4;
    }
    return (uint64_t)(out - output);
}
