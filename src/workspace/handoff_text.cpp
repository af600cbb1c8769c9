// The hand-off script's text, its name and the read-failure message, apart from any file I/O.
#include "launcher/primitives.h"
#include "workspace/handoff.h"

// Only '\' and '/' separate; a drive's colon stays part of the name.
const wchar_t* baseNameOf(const wchar_t* path) {
    const wchar_t* base = path;
    for (const wchar_t* at = path; *at != 0; at++) {
        if (*at == L'\\' || *at == L'/') base = at + 1;
    }
    return base;
}

// The two encoded lengths plus room for the 41 fixed bytes, so the script is written in one pass.
uint64_t handoffScriptCapacity(uint64_t dataLength, uint64_t nameLength) {
    return 4 * ((dataLength + 2) / 3 + (nameLength + 2) / 3) + 64;
}

static unsigned char* appendAscii(unsigned char* out, const char* text) {
    while (*text != 0) *out++ = (unsigned char)*text++;
    return out;
}

uint64_t composeHandoffScript(const unsigned char* name, uint64_t nameLength, const unsigned char* data,
                              uint64_t dataLength, unsigned char* output) {
    unsigned char* out = appendAscii(output, "erFileEsterno({\"nome64\":\"");
    out += base64Encode(name, nameLength, out);
    out = appendAscii(out, "\",\"dati\":\"");
    out += base64Encode(data, dataLength, out);
    out = appendAscii(out, "\"});\r\n");
    return (uint64_t)(out - output);
}

static void writeHex(wchar_t* out, uint32_t value, int digits) {
    static const wchar_t HEX[] = L"0123456789abcdef";
    for (int i = digits - 1; i >= 0; i--) {
        out[i] = HEX[value & 15];
        value >>= 4;
    }
}

// "apri-" + the tick count as 8 digits + the low 16 bits of the process id as 4 digits + ".js".
void formatHandoffName(uint32_t tickCount, uint32_t processId, wchar_t* name) {
    wchar_t digits[13];
    writeHex(digits, tickCount, 8);
    writeHex(digits + 8, processId & 0xFFFF, 4);
    digits[12] = 0;
    if (joinWide(name, 64, L"apri-", digits)) (void)joinWide(name, 64, name, L".js");
}

// Fits paths of up to 2076 characters; a longer one composes nothing.
bool composeReadFailureMessage(const wchar_t* path, wchar_t* message) {
    return joinWide(message, HANDOFF_MESSAGE_CAPACITY, L"Non riesco a leggere il file:\n", path) &&
           joinWide(message, HANDOFF_MESSAGE_CAPACITY, message,
                    L"\n\nSchemora si apre senza; il file si pu\u00f2 aprire con il pulsante Apri.");
}
