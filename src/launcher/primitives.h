#pragma once
// Small text, file and resource helpers shared by every subsystem. None keeps state, none shows a
// message and none reports why it failed: the result alone says whether it worked.
#include <stddef.h>
#include <stdint.h>

//--- wide strings (pure)
[[nodiscard]] bool joinWide(wchar_t* destination, uint64_t capacity, const wchar_t* left, const wchar_t* right);
uint64_t wideLength(const wchar_t* text);
bool spanEquals(const wchar_t* span, uint64_t count, const wchar_t* text);

//--- bytes (pure)
void* copyBytes(void* destination, const void* source, uint64_t count);
void* moveBytes(void* destination, const void* source, uint64_t count);
int compareBytes(const void* left, const void* right, uint64_t count);
uint64_t base64Encode(const unsigned char* bytes, uint64_t length, unsigned char* output);
uint64_t base64Length(uint64_t length);

//--- files and resources (Win32)
const unsigned char* loadRcData(uint16_t id, uint32_t* size);
[[nodiscard]] bool fileHasContent(const wchar_t* path, const unsigned char* bytes, uint32_t count);
[[nodiscard]] bool writeWholeFile(const wchar_t* path, const unsigned char* bytes, uint32_t count);
bool isExistingFile(const wchar_t* path);

//--- messages (Win32): modal, no owner window, caption "Schemora", OK button and the error icon
void showErrorMessage(const wchar_t* text);
