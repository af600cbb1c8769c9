// The Win32 half of the primitives: the executable's own resources and whole-file I/O.
#include "launcher/primitives.h"

#include <windows.h>
#include <stdlib.h>

// The bytes belong to the mapped image: read in place, never written or freed.
const unsigned char* loadRcData(uint16_t id, uint32_t* size) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, found);
    *size = SizeofResource(nullptr, found);
    if (loaded == nullptr) return nullptr;
    const unsigned char* bytes = (const unsigned char*)LockResource(loaded);
    if (bytes == nullptr || *size == 0) return nullptr;
    return bytes;
}

// Never changes the file: it is opened for reading with every kind of sharing.
bool fileHasContent(const wchar_t* path, const unsigned char* bytes, uint32_t count) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool same = false;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && (uint64_t)size.QuadPart == count) {
        unsigned char* buffer = (unsigned char*)malloc(count != 0 ? count : 1);
        if (buffer != nullptr) {
            DWORD read = 0;
            if (ReadFile(file, buffer, count, &read, nullptr) && read == count) {
                same = compareBytes(buffer, bytes, count) == 0;
            }
            free(buffer);
        }
    }
    CloseHandle(file);
    return same;
}

// On an error or an incomplete write the file keeps whatever part reached it; the caller judges.
bool writeWholeFile(const wchar_t* path, const unsigned char* bytes, uint32_t count) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, count, &written, nullptr);
    CloseHandle(file);
    return ok && written == count;
}

// True when the path names something that exists and is not a folder.
bool isExistingFile(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void showErrorMessage(const wchar_t* text) {
    MessageBoxW(nullptr, text, L"Schemora", MB_OK | MB_ICONERROR);
}
