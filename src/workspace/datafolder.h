#pragma once
#include <stdint.h>

// The per-user data folder: base folder + "\Schemora", never with a trailing separator.
const uint32_t DATA_FOLDER_CAPACITY = 2048;
struct DataFolder {
    wchar_t path[DATA_FOLDER_CAPACITY];
};

const uint32_t LOADER_PATH_CAPACITY = 2048;
const uint16_t LOADER_RESOURCE_ID = 102;
// "caricatore-" and eight hex digits, or Microsoft's "caricatore-1.0.3856.49", and the terminator.
const uint32_t LOADER_FOLDER_NAME_CAPACITY = 32;
// Ten minutes in 100-nanosecond file-time units.
const uint64_t STALE_SCRIPT_AGE = 6000000000ull;

[[nodiscard]] bool prepareDataFolder(DataFolder* folder);
void sweepStaleScripts(const DataFolder* folder);
[[nodiscard]] bool extractLoader(const DataFolder* folder, wchar_t* loaderPath);
// The name of the data folder's entry that holds these loader bytes. Microsoft's loader build
// (SCHEMORA_MICROSOFT_LOADER) names it for that loader's version; the project's own loader, which
// changes with the build, is named for the CRC-32 of its bytes, so that builds whose loaders
// differ never share a file (one that another process has loaded cannot be rewritten).
void loaderFolderName(const unsigned char* bytes, uint32_t size, wchar_t* name);
void removeExportedPage(const DataFolder* folder);

// A hand-off script is stale when the current time is later than its last write by more than
// STALE_SCRIPT_AGE; equal, younger and future stamps stay.
bool isStaleScript(uint64_t now, uint64_t lastWrite);
