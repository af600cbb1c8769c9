#pragma once
// The "ERX1" page container, shared by the build-time packer and the program's reader.
//
//   offset  width  field
//        0      4  magic          "ERX1" (0x31585245 read little-endian)
//        4      4  payloadLength  n, the number of page bytes
//        8      4  payloadCrc     CRC-32 of the n plain page bytes
//       12      n  payload        the page XORed with the PageKeystream
//
// All integers are unsigned little-endian; the container is exactly 12 + n bytes long.
#include "page/crc32.h"

#include <stddef.h>
#include <stdint.h>

const uint32_t CONTAINER_MAGIC = 0x31585245u;  // "ERX1"
const uint32_t CONTAINER_HEADER_SIZE = 12;

// xorshift128+ (23, 17, 26); one word scrambles eight consecutive bytes, lowest byte first.
struct PageKeystream {
    uint64_t s0;
    uint64_t s1;
};

void seedKeystream(PageKeystream* stream);
uint64_t nextWord(PageKeystream* stream);
// XORs the keystream onto count bytes from source into destination (which may be source).
void applyKeystream(unsigned char* destination, const unsigned char* source, uint64_t count);

// Checks a container and unscrambles its payload into a new buffer of n + 1 bytes (the last one
// NUL), which the caller releases with free(). Fails, leaving nothing allocated, on any defect.
[[nodiscard]] bool openContainer(const unsigned char* container, uint64_t size, unsigned char** page,
                                 uint32_t* length);
// The packer's half: writes the 12-byte header and the scrambled payload into output, which
// must hold CONTAINER_HEADER_SIZE + length bytes.
void packContainer(const unsigned char* page, uint32_t length, unsigned char* output);
