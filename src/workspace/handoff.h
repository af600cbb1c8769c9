#pragma once
#include <stdint.h>

// The script that carries a file given on the command line to the page:
//   erFileEsterno({"nome64":"<base64 of the UTF-8 base name>","dati":"<base64 of the bytes>"});\r\n
struct HandoffScript {
    wchar_t name[64];      // "apri-" + 12 lowercase hex digits + ".js"
    unsigned char* bytes;  // ASCII, no terminator
    uint64_t length;
};

const uint64_t HANDOFF_MAX_FILE_SIZE = 16777216;  // 16 MiB
const uint32_t HANDOFF_NAME_UTF8_CAPACITY = 6144;
const uint32_t HANDOFF_MESSAGE_CAPACITY = 2176;

// Reads the file and builds its script; on failure it has told the user and there is no script.
[[nodiscard]] bool buildHandoffScript(const wchar_t* path, HandoffScript* script);

//--- pure pieces
const wchar_t* baseNameOf(const wchar_t* path);
uint64_t handoffScriptCapacity(uint64_t dataLength, uint64_t nameLength);
uint64_t composeHandoffScript(const unsigned char* name, uint64_t nameLength, const unsigned char* data,
                              uint64_t dataLength, unsigned char* output);
void formatHandoffName(uint32_t tickCount, uint32_t processId, wchar_t* name);
[[nodiscard]] bool composeReadFailureMessage(const wchar_t* path, wchar_t* message);
