// Reading the file given on the command line and wrapping it into its hand-off script.
#include "workspace/handoff.h"

#include "launcher/primitives.h"

#include <windows.h>
#include <stdlib.h>

// Other programs may keep the file open for reading or writing meanwhile; it is read whole with
// one request.
static unsigned char* readWholeFile(const wchar_t* path, uint64_t* length) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    unsigned char* bytes = nullptr;
    LARGE_INTEGER size;
    DWORD read = 0;
    BOOL ok = FALSE;
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && (uint64_t)size.QuadPart <= HANDOFF_MAX_FILE_SIZE) {
        bytes = (unsigned char*)malloc((size_t)size.QuadPart + 1);
        if (bytes != nullptr) ok = ReadFile(file, bytes, (DWORD)size.QuadPart, &read, nullptr);
    }
    CloseHandle(file);
    if (bytes != nullptr && (!ok || read != (DWORD)size.QuadPart)) {
        free(bytes);
        bytes = nullptr;
    }
    if (bytes != nullptr) *length = (uint64_t)size.QuadPart;
    return bytes;
}

static unsigned char* wrapFile(const wchar_t* path, const unsigned char* data, uint64_t dataLength,
                               uint64_t* scriptLength) {
    // The conversion replaces ill-formed UTF-16 instead of refusing it; the NUL must fit too.
    char name[HANDOFF_NAME_UTF8_CAPACITY];
    int converted = WideCharToMultiByte(CP_UTF8, 0, baseNameOf(path), -1, name, sizeof name, nullptr, nullptr);
    if (converted <= 0) return nullptr;
    uint64_t nameLength = (uint64_t)converted - 1;
    unsigned char* script = (unsigned char*)malloc((size_t)handoffScriptCapacity(dataLength, nameLength));
    if (script == nullptr) return nullptr;
    *scriptLength = composeHandoffScript((const unsigned char*)name, nameLength, data, dataLength, script);
    return script;
}

bool buildHandoffScript(const wchar_t* path, HandoffScript* script) {
    uint64_t dataLength = 0;
    unsigned char* data = readWholeFile(path, &dataLength);
    unsigned char* bytes = nullptr;
    uint64_t length = 0;
    if (data != nullptr) {
        bytes = wrapFile(path, data, dataLength, &length);
        free(data);
    }
    if (bytes == nullptr) {
        wchar_t message[HANDOFF_MESSAGE_CAPACITY];
        if (composeReadFailureMessage(path, message)) showErrorMessage(message);
        return false;
    }
    script->bytes = bytes;
    script->length = length;
    formatHandoffName(GetTickCount(), GetCurrentProcessId(), script->name);
    return true;
}
