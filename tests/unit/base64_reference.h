#pragma once
// A strict RFC 4648 base64 decoder of the tests' own, used to check what the product encodes.
#include <string>

// Decodes text into bytes; false when the text is not canonical padded base64 (a length that is
// not a multiple of 4, a character outside the alphabet, '=' anywhere but at the end, or padding
// bits that are not zero).
inline bool decodeBase64Strict(const std::string& text, std::string* bytes) {
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes->clear();
    if (text.size() % 4 != 0) return false;
    for (size_t group = 0; group < text.size(); group += 4) {
        bool last = group + 4 == text.size();
        unsigned values[4] = {0, 0, 0, 0};
        int padding = 0;
        for (int i = 0; i < 4; i++) {
            char c = text[group + i];
            if (c == '=') {
                if (!last || i < 2) return false;
                padding++;
                continue;
            }
            if (padding != 0) return false;  // a character after '='
            size_t at = ALPHABET.find(c);
            if (at == std::string::npos) return false;
            values[i] = (unsigned)at;
        }
        unsigned long bits = ((unsigned long)values[0] << 18) | ((unsigned long)values[1] << 12) |
                             ((unsigned long)values[2] << 6) | values[3];
        if (padding == 2 && (values[1] & 0x0F) != 0) return false;
        if (padding == 1 && (values[2] & 0x03) != 0) return false;
        bytes->push_back((char)((bits >> 16) & 0xFF));
        if (padding < 2) bytes->push_back((char)((bits >> 8) & 0xFF));
        if (padding < 1) bytes->push_back((char)(bits & 0xFF));
    }
    return true;
}
