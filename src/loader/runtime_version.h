#pragma once
// Runtime versions and runtime paths as text: reading, comparing and writing "a.b.c.d" versions,
// and telling which registered folders may be loaded. No platform calls.
#include <stdint.h>

struct RuntimeVersion {
    uint32_t parts[4];
};

//--- versions (pure)
// "a.b.c.d": exactly four decimal parts of at most nine digits each, nothing else around them.
[[nodiscard]] bool parseRuntimeVersion(const wchar_t* text, uint64_t length, RuntimeVersion* version);
int compareRuntimeVersions(const RuntimeVersion& left, const RuntimeVersion& right);
// Whether a runtime of this version takes the loader's calls (86.0.616.0 and later).
bool isSupportedRuntimeVersion(const RuntimeVersion& version);
[[nodiscard]] bool formatRuntimeVersion(const RuntimeVersion& version, wchar_t* destination, uint64_t capacity);
// The file version in a library's version resource (the bytes of its RT_VERSION resource, as a
// file stores them): the root block must be "VS_VERSION_INFO" with a whole fixed-info value that
// carries its signature. False, with the version untouched, for anything else.
[[nodiscard]] bool fileVersionOfResource(const unsigned char* bytes, uint64_t size, RuntimeVersion* version);

//--- release channels (pure)
// Channel numbers separated by commas, "0" stable to "3" canary, as bit n for channel n; spaces
// around a number are allowed, and an entry that is not one of the four is left out.
unsigned parseReleaseChannels(const wchar_t* text);

//--- paths (pure)
// "X:\..." or "\\server\..." (which takes in "\\?\..."): a path that names the same place
// whatever the current folder and drive are.
bool isFullyQualifiedPath(const wchar_t* path);
// A relative path without a drive or a leading separator, such as "runtime\148".
bool isFolderRelativePath(const wchar_t* path);
// The last component of a folder path, trailing separators left out; false when there is none.
[[nodiscard]] bool lastPathComponent(const wchar_t* path, const wchar_t** component, uint64_t* length);
