/*
 * Supplies tests with scratch folders, a browser double, message box checks, and readers for
 * registry values, Base64 and executable resources. A test installs the double through EdgeDouble
 * and later calls browserLogLines, which waits for copies still running from that path before it
 * reads the log beside it. The two RCDATA functions each make an altered copy of an executable:
 * one gathers the resources through nested enumeration callbacks and writes them back without one
 * item, the other walks the resource directory in the raw bytes and zeroes a single size field.
 */
#include "launcher_support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstring>
#include <initializer_list>

RunFolders::RunFolders() : scratch_(L"run") {
    localAppData_ = scratch_ / L"local";
    temp_ = scratch_ / L"temp";
    programFiles_ = scratch_ / L"pf";
    EXPECT_TRUE(makeDirs(localAppData_));
    EXPECT_TRUE(makeDirs(temp_));
    EXPECT_TRUE(makeDirs(programFiles_));
}

std::wstring EdgeDouble::install(const std::wstring& programFiles) {
    std::wstring exe = programFiles + EDGE_UNDER_FOLDER;
    // Saved on the first install only; a second one would otherwise record the double's own path
    // as the value for the destructor to restore.
    if (!saved_) saved_.reset(new SavedDefaultValue(HKEY_CURRENT_USER, AppPathsSandbox::keyOf(L"msedge.exe")));
    if (!placeBrowserDouble(exe) || !writeRegString(HKEY_CURRENT_USER, AppPathsSandbox::keyOf(L"msedge.exe"), nullptr, exe)) {
        ADD_FAILURE() << "cannot install the browser double at " << utf8(exe);
        return std::wstring();
    }
    return exe;
}

EdgeDouble::~EdgeDouble() {
    if (saved_) saved_->restore();
}

// The processes running from `exe`; a process whose image cannot be named counts when its file
// name matches, so that nothing started from the double is missed.
static std::vector<HANDLE> processesRunning(const std::wstring& exe) {
    // The caller owns the returned handles and must close them; SYNCHRONIZE access is what lets it
    // wait on them.
    std::vector<HANDLE> found;
    std::wstring fileName = exe.substr(exe.find_last_of(L"\\/") + 1);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The snapshot gives bare file names, so this only narrows the search; the full path,
        // compared below, tells the double from a real browser of the same name.
        if (lstrcmpiW(entry.szExeFile, fileName.c_str()) != 0) continue;
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t image[4096];
        DWORD size = 4096;
        if (QueryFullProcessImageNameW(process, 0, image, &size) && lstrcmpiW(image, exe.c_str()) != 0) {
            CloseHandle(process);
            continue;
        }
        found.push_back(process);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<std::string> browserLogLines(const std::wstring& exe, DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // Scanned again after each round of waiting, since another copy may have started
        // meanwhile.
        std::vector<HANDLE> running = processesRunning(exe);
        if (running.empty()) break;
        for (HANDLE process : running) {
            ULONGLONG now = GetTickCount64();
            // One deadline covers all the handles: with 5000 ms in total and 3000 spent on the
            // first, the second gets 2000. Past the deadline the wait is 0, as the unsigned
            // subtraction would wrap to a huge value.
            WaitForSingleObject(process, now < deadline ? (DWORD)(deadline - now) : 0);
            CloseHandle(process);
        }
        if (GetTickCount64() >= deadline) {
            ADD_FAILURE() << "the browser double at " << utf8(exe) << " is still running";
            break;
        }
    }
    std::string log;
    if (!readFile(exe + L".log", &log)) return std::vector<std::string>();
    return linesOf(log);
}

std::string describeBoxes(const RunResult& run) {
    std::string text = std::to_string(run.boxes.size()) + " message box(es)";
    for (const MessageBoxSeen& box : run.boxes) text += "\n  [" + utf8(box.caption) + "] " + utf8(box.text);
    return text;
}

void expectWellFormedBox(const MessageBoxSeen& box) {
    EXPECT_EQ(box.caption, L"Schemora") << utf8(box.text);
    EXPECT_TRUE(box.okButtonOnly) << utf8(box.text);
    EXPECT_TRUE(box.iconKnown) << "no icon reported for: " << utf8(box.text);
    EXPECT_TRUE(box.errorIcon) << utf8(box.text);
}

void expectOneBox(const RunResult& run, const std::string& text) {
    // A wrong count makes ASSERT_EQ return from this helper, though not from the test, and so
    // keeps boxes[0] from being read in an empty list.
    ASSERT_EQ(run.boxes.size(), 1u) << describeBoxes(run);
    EXPECT_EQ(utf8(run.boxes[0].text), text);
    expectWellFormedBox(run.boxes[0]);
}

std::vector<std::wstring> filesMatching(const std::wstring& folder, const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &entry);
    // A missing folder and a pattern without matches both give an empty list.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// Packs four characters of 6 bits into a 24-bit group and takes up to three bytes from it. "TWE="
// gives 19, 22, 4 and a padding zero, so the group is 0x4D6100 and the bytes are 4D 61, "Ma".
// Empty text succeeds with no bytes; on failure *bytes may hold the groups decoded so far.
bool decodeBase64(const std::string& text, std::string* bytes) {
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes->clear();
    if (text.size() % 4 != 0) return false;
    for (size_t at = 0; at < text.size(); at += 4) {
        bool last = at + 4 == text.size();
        size_t padding = 0;
        uint32_t group = 0;
        for (size_t i = 0; i < 4; i++) {
            char c = text[at + i];
            // Padding is accepted only in the third or fourth place of the last group. Shifting in
            // six zero bits keeps the earlier characters aligned for the byte extraction below.
            if (c == '=' && last && i >= 2) {
                padding++;
                group <<= 6;
                continue;
            }
            size_t value = ALPHABET.find(c);
            if (value == std::string::npos || padding != 0) return false;
            group = (group << 6) | (uint32_t)value;
        }
        bytes->push_back((char)(group >> 16));
        if (padding < 2) bytes->push_back((char)(group >> 8));
        if (padding < 1) bytes->push_back((char)group);
    }
    return true;
}

bool readRegValues(const std::wstring& key, std::vector<std::pair<std::wstring, RegValue>>* values) {
    values->clear();
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    for (DWORD index = 0;; index++) {
        wchar_t name[1024];
        DWORD nameLength = 1024;
        BYTE data[16384];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        LSTATUS status = RegEnumValueW(handle, index, name, &nameLength, nullptr, &type, data, &dataSize);
        if (status != ERROR_SUCCESS) break;
        RegValue value;
        value.type = type;
        value.data.assign((const char*)data, dataSize);
        values->push_back({std::wstring(name, nameLength), value});
    }
    RegCloseKey(handle);
    return true;
}

std::string regSzBytes(const std::wstring& text) {
    // The terminator is included: "ab" gives (2 + 1) * 2 = 6 bytes.
    return std::string((const char*)text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

//--- copies with one resource missing or empty

namespace {

struct ResourceEntry {
    std::wstring typeName;  // empty for an integer type
    WORD typeId = 0;
    std::wstring itemName;  // empty for an integer name
    WORD itemId = 0;
    WORD language = 0;
    std::string bytes;
};

std::wstring resourceNameText(LPCWSTR name, WORD* id) {
    // A resource name is either a 16-bit number carried in the pointer or a real string. Empty
    // text marks the number, and asResourceName turns the pair back into a pointer.
    if (IS_INTRESOURCE(name)) {
        *id = (WORD)(ULONG_PTR)name;
        return std::wstring();
    }
    *id = 0;
    return name;
}

struct ResourceWalk {
    std::vector<ResourceEntry>* entries;
};

BOOL CALLBACK collectLanguage(HMODULE image, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
    ResourceWalk* walk = (ResourceWalk*)context;
    ResourceEntry entry;
    entry.typeName = resourceNameText(type, &entry.typeId);
    entry.itemName = resourceNameText(name, &entry.itemId);
    entry.language = language;
    HRSRC found = FindResourceExW(image, type, name, language);
    HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
    const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
    // Copied because the locked data belongs to the image, which copyWithoutRcData frees before it
    // writes the entries.
    if (data != nullptr) entry.bytes.assign(data, SizeofResource(image, found));
    walk->entries->push_back(entry);
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE image, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    EnumResourceLanguagesW(image, type, name, collectLanguage, context);
    return TRUE;
}

BOOL CALLBACK collectType(HMODULE image, LPWSTR type, LONG_PTR context) {
    EnumResourceNamesW(image, type, collectName, context);
    return TRUE;
}

LPCWSTR asResourceName(const std::wstring& text, WORD id) {
    return text.empty() ? MAKEINTRESOURCEW(id) : text.c_str();
}

uint32_t peekU32(const std::string& bytes, size_t at) {
    // An offset past the end reads as 0, so a truncated image yields zeros rather than a read
    // outside the string.
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint16_t peekU16(const std::string& bytes, size_t at) {
    uint16_t value = 0;
    if (at + 2 <= bytes.size()) memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The file offset of the resource directory's root, or 0.
size_t resourceRootOffset(const std::string& image) {
    size_t nt = peekU32(image, 0x3C);
    if (peekU16(image, 0) != 0x5A4D || peekU32(image, nt) != 0x00004550) return 0;
    size_t fileHeader = nt + 4;
    uint16_t sections = peekU16(image, fileHeader + 2);
    uint16_t optionalSize = peekU16(image, fileHeader + 16);
    size_t optional = fileHeader + 20;
    bool plus = peekU16(image, optional) == 0x20B;
    size_t directories = optional + (plus ? 112 : 96);
    // Directory entries are 8 bytes long and the resource one has index 2, so in a PE32+ image it
    // lies at optional + 112 + 16.
    uint32_t rva = peekU32(image, directories + 8 * IMAGE_DIRECTORY_ENTRY_RESOURCE);
    size_t table = optional + optionalSize;
    for (uint16_t i = 0; i < sections; i++) {
        size_t header = table + 40 * (size_t)i;
        uint32_t virtualAddress = peekU32(image, header + 12);
        uint32_t rawSize = peekU32(image, header + 16);
        uint32_t rawPointer = peekU32(image, header + 20);
        // Turns a memory address into a file offset: rva 0x5010 in a section at 0x5000 with raw
        // data at 0x3200 gives 0x3210.
        if (rva >= virtualAddress && rva < virtualAddress + rawSize) return rawPointer + (rva - virtualAddress);
    }
    return 0;
}

// The offset (from the root) of the entry for `id` in the directory at `directory`, or 0.
uint32_t directoryEntryTarget(const std::string& image, size_t root, uint32_t directory, WORD id) {
    size_t at = root + directory;
    uint16_t named = peekU16(image, at + 12);
    uint16_t numbered = peekU16(image, at + 14);
    for (uint32_t i = 0; i < (uint32_t)named + numbered; i++) {
        size_t entry = at + 16 + 8 * (size_t)i;
        uint32_t name = peekU32(image, entry);
        // A high bit in the name marks a string name, which cannot equal an id. The target keeps
        // its own high bit, so callers must test it for a subdirectory and mask it off before use.
        if ((name & 0x80000000u) == 0 && name == id) return peekU32(image, entry + 4);
    }
    return 0;
}

}  // namespace

bool copyWithoutRcData(const std::wstring& source, const std::wstring& destination, WORD id) {
    std::vector<ResourceEntry> entries;
    HMODULE image = LoadLibraryExW(source.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return false;
    ResourceWalk walk = {&entries};
    EnumResourceTypesW(image, collectType, (LONG_PTR)&walk);
    FreeLibrary(image);
    if (entries.empty() || !CopyFileW(source.c_str(), destination.c_str(), FALSE)) return false;
    // TRUE drops the existing resources from the copy, so each one to keep has to be written again
    // below; leaving an item out is what removes it, in all its languages.
    HANDLE update = BeginUpdateResourceW(destination.c_str(), TRUE);
    if (update == nullptr) return false;
    bool ok = true;
    for (ResourceEntry& entry : entries) {
        if (entry.typeName.empty() && entry.typeId == (WORD)(ULONG_PTR)RT_RCDATA && entry.itemName.empty() &&
            entry.itemId == id) {
            continue;
        }
        ok = ok && UpdateResourceW(update, asResourceName(entry.typeName, entry.typeId),
                                   asResourceName(entry.itemName, entry.itemId), entry.language, &entry.bytes[0],
                                   (DWORD)entry.bytes.size());
    }
    // Called even after a failure, to end the update; !ok then discards the pending changes, and
    // the destination stays a plain copy.
    return EndUpdateResourceW(update, !ok) && ok;
}

bool copyWithEmptyRcData(const std::wstring& source, const std::wstring& destination, WORD id) {
    std::string image;
    if (!readFile(source, &image)) return false;
    size_t root = resourceRootOffset(image);
    if (root == 0) return false;
    // Three levels lead to the data: type, item, language. The first two targets must carry the
    // subdirectory bit; a missing entry gives 0 and fails the same test.
    uint32_t names = directoryEntryTarget(image, root, 0, (WORD)(ULONG_PTR)RT_RCDATA);
    if ((names & 0x80000000u) == 0) return false;
    uint32_t languages = directoryEntryTarget(image, root, names & 0x7FFFFFFFu, id);
    if ((languages & 0x80000000u) == 0) return false;
    size_t languageDirectory = root + (languages & 0x7FFFFFFFu);
    // Exactly one language is required, because only the first entry's size is cleared and another
    // language would keep its data.
    if (peekU16(image, languageDirectory + 12) + peekU16(image, languageDirectory + 14) != 1) return false;
    uint32_t dataEntry = peekU32(image, languageDirectory + 16 + 4);
    if ((dataEntry & 0x80000000u) != 0) return false;
    // With root 0x3200 and dataEntry 0x98 the field is at 0x329C. Only the size becomes zero; the
    // directory entries stay, so the resource can still be found but has no bytes.
    size_t sizeField = root + dataEntry + 4;
    if (sizeField + 4 > image.size()) return false;
    memset(&image[sizeField], 0, 4);
    return writeFile(destination, image);
}
