#pragma once
// CRC-32 of the page container: the standard one (reflected, polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF), always bit by bit, eight shift steps per byte and no table. The paths
// differ only in how many registers run side by side over separate stretches of the bytes; the
// stretches' registers are then joined by the CRC combination. Every path gives the same value.
#include <stddef.h>
#include <stdint.h>

enum Crc32Path : int {
    CRC32_ONE_REGISTER = 0,  // one register over the bytes in order
    CRC32_SCALAR_LANES = 1,  // four registers in general-purpose registers, interleaved
    CRC32_SSE2_LANES = 2,    // sixteen registers in four SSE2 vectors (every x64 processor)
    CRC32_AVX2_LANES = 3,    // thirty-two registers in four AVX2 vectors (where the processor has AVX2)
};
const int CRC32_PATH_COUNT = 4;

// Through the chosen path: by default the widest one this processor and this build can run.
uint32_t computeCrc32(const unsigned char* bytes, uint64_t count);
// Through the given path; a path that is not available here runs as CRC32_ONE_REGISTER.
uint32_t computeCrc32On(Crc32Path path, const unsigned char* bytes, uint64_t count);
bool crc32PathAvailable(Crc32Path path);
// Makes computeCrc32 (and so the container's reader and packer) use this path; refuses one that
// is not available here. For the tests and the benchmark: the program keeps the default.
[[nodiscard]] bool chooseCrc32Path(Crc32Path path);
Crc32Path chosenCrc32Path();
const char* crc32PathName(Crc32Path path);

// The CRC-32 of A followed by B, from the CRC-32 of each and B's length.
uint32_t combineCrc32(uint32_t crcA, uint32_t crcB, uint64_t lengthB);
