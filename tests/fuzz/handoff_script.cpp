// libFuzzer target: the hand-off script, from a file's bytes and its name.
//
// The input's first two bytes give the name's length (little-endian, cut to what follows); the
// name's bytes come next and the file's bytes after them. The script is composed into a buffer
// of exactly handoffScriptCapacity bytes, and it must read back: the fixed text around two
// canonical base64 fields that decode to the name and to the file's bytes.
//
// The same name, one UTF-16 unit per byte, is also taken as a path for baseNameOf: the base name
// must be the end of the path after its last '\' or '/'.
#include "workspace/handoff.h"

#include "base64_reference.h"
#include "fuzz_check.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

static const std::string SCRIPT_START = "erFileEsterno({\"nome64\":\"";
static const std::string SCRIPT_MIDDLE = "\",\"dati\":\"";
static const std::string SCRIPT_END = "\"});\r\n";

// Reads the base64 field that starts at `at` and ends before the next '"'.
static bool readField(const std::string& script, size_t* at, std::string* decoded) {
    size_t end = script.find('"', *at);
    if (end == std::string::npos) return false;
    bool ok = decodeBase64Strict(script.substr(*at, end - *at), decoded);
    *at = end;
    return ok;
}

static bool startsAt(const std::string& text, size_t at, const std::string& piece) {
    return text.compare(at, piece.size(), piece) == 0;
}

static void checkBaseName(const std::string& name) {
    std::vector<wchar_t> path;
    for (unsigned char c : name) {
        if (c == 0) break;
        path.push_back((wchar_t)c);
    }
    path.push_back(0);
    const wchar_t* base = baseNameOf(path.data());
    FUZZ_CHECK(base >= path.data() && base < path.data() + path.size());
    for (const wchar_t* at = base; *at != 0; at++) FUZZ_CHECK(*at != L'\\' && *at != L'/');
    FUZZ_CHECK(base == path.data() || base[-1] == L'\\' || base[-1] == L'/');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t nameLength = (size_t)data[0] | ((size_t)data[1] << 8);
    if (nameLength > size - 2) nameLength = size - 2;
    const std::string name((const char*)data + 2, nameLength);
    const std::string bytes((const char*)data + 2 + nameLength, size - 2 - nameLength);

    const uint64_t capacity = handoffScriptCapacity(bytes.size(), name.size());
    unsigned char* buffer = (unsigned char*)malloc((size_t)capacity);
    FUZZ_CHECK(buffer != nullptr);
    const uint64_t length = composeHandoffScript((const unsigned char*)name.data(), name.size(),
                                                 (const unsigned char*)bytes.data(), bytes.size(), buffer);
    FUZZ_CHECK(length <= capacity);
    const std::string script((const char*)buffer, (size_t)length);
    free(buffer);

    FUZZ_CHECK(startsAt(script, 0, SCRIPT_START));
    size_t at = SCRIPT_START.size();
    std::string decodedName, decodedBytes;
    FUZZ_CHECK(readField(script, &at, &decodedName));
    FUZZ_CHECK(startsAt(script, at, SCRIPT_MIDDLE));
    at += SCRIPT_MIDDLE.size();
    FUZZ_CHECK(readField(script, &at, &decodedBytes));
    FUZZ_CHECK(startsAt(script, at, SCRIPT_END) && at + SCRIPT_END.size() == script.size());
    FUZZ_CHECK(decodedName == name);
    FUZZ_CHECK(decodedBytes == bytes);

    checkBaseName(name);
    return 0;
}
