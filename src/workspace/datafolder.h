#pragma once
#include <stdint.h>

// The per-user data folder: base folder + "\Schemora", never with a trailing separator.
const uint32_t DATA_FOLDER_CAPACITY = 2048;
struct DataFolder {
    wchar_t path[DATA_FOLDER_CAPACITY];
};

const uint32_t LOADER_PATH_CAPACITY = 2048;
const uint16_t LOADER_RESOURCE_ID = 102;
// Ten minutes in 100-nanosecond file-time units.
const uint64_t STALE_SCRIPT_AGE = 6000000000ull;

[[nodiscard]] bool prepareDataFolder(DataFolder* folder);
void sweepStaleScripts(const DataFolder* folder);
[[nodiscard]] bool extractLoader(const DataFolder* folder, wchar_t* loaderPath);
void removeExportedPage(const DataFolder* folder);

// A hand-off script is stale when the current time is later than its last write by more than
// STALE_SCRIPT_AGE; equal, younger and future stamps stay.
bool isStaleScript(uint64_t now, uint64_t lastWrite);
