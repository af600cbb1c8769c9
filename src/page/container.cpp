// Reading and writing the page container. No platform code here: the packer builds this file
// with the machine's own compiler and the program with its cross compiler.
#include "page/container.h"

#include "page_seed.h"

#include <stdlib.h>
#include <string.h>

constexpr bool seedStateIsZero = PAGE_SEED_PIECE_0 == PAGE_SEED_PIECE_1 && PAGE_SEED_PIECE_2 == PAGE_SEED_PIECE_3;
static_assert(!seedStateIsZero, "an all-zero xorshift128+ state yields only zeros");

// The seed stays in four pieces until it is needed, so its state never stands whole in the image.
void seedKeystream(PageKeystream* stream) {
    static const volatile uint64_t PAGE_SEED_PIECES[4] = {PAGE_SEED_PIECE_0, PAGE_SEED_PIECE_1, PAGE_SEED_PIECE_2,
                                                          PAGE_SEED_PIECE_3};
    stream->s0 = PAGE_SEED_PIECES[0] ^ PAGE_SEED_PIECES[1];
    stream->s1 = PAGE_SEED_PIECES[2] ^ PAGE_SEED_PIECES[3];
}

uint64_t nextWord(PageKeystream* stream) {
    uint64_t x = stream->s0;
    uint64_t y = stream->s1;
    stream->s0 = y;
    x ^= x << 23;
    stream->s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
    return stream->s1 + y;
}

// On a little-endian machine a word's bytes, lowest first, are its bytes in memory: whole blocks
// then go through one 64-bit load and store instead of eight byte steps.
static bool machineIsLittleEndian() {
    const uint16_t one = 1;
    unsigned char first = 0;
    memcpy(&first, &one, 1);
    return first == 1;
}

void applyKeystream(unsigned char* destination, const unsigned char* source, uint64_t count) {
    PageKeystream stream;
    seedKeystream(&stream);
    const bool littleEndian = machineIsLittleEndian();
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word = nextWord(&stream);
        if (littleEndian) {
            uint64_t block;
            memcpy(&block, source + i, 8);
            block ^= word;
            memcpy(destination + i, &block, 8);
        } else {
            for (int k = 0; k < 8; k++) destination[i + k] = (unsigned char)(source[i + k] ^ (word >> (8 * k)));
        }
    }
    // A final partial block takes the low-order bytes of its word; the rest of it is dropped.
    if (i < count) {
        uint64_t word = nextWord(&stream);
        for (int k = 0; i < count; i++, k++) destination[i] = (unsigned char)(source[i] ^ (word >> (8 * k)));
    }
}

static uint32_t readLe32(const unsigned char* bytes) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

static void writeLe32(unsigned char* bytes, uint32_t value) {
    bytes[0] = (unsigned char)value;
    bytes[1] = (unsigned char)(value >> 8);
    bytes[2] = (unsigned char)(value >> 16);
    bytes[3] = (unsigned char)(value >> 24);
}

bool openContainer(const unsigned char* container, uint64_t size, unsigned char** page, uint32_t* length) {
    if (container == nullptr || size < CONTAINER_HEADER_SIZE) return false;
    if (readLe32(container) != CONTAINER_MAGIC) return false;
    uint32_t payloadLength = readLe32(container + 4);
    uint32_t payloadCrc = readLe32(container + 8);
    if ((uint64_t)payloadLength != size - CONTAINER_HEADER_SIZE) return false;

    unsigned char* bytes = (unsigned char*)malloc((size_t)payloadLength + 1);
    if (bytes == nullptr) return false;
    applyKeystream(bytes, container + CONTAINER_HEADER_SIZE, payloadLength);
    bytes[payloadLength] = 0;
    if (computeCrc32(bytes, payloadLength) != payloadCrc) {
        free(bytes);
        return false;
    }
    *page = bytes;
    *length = payloadLength;
    return true;
}

void packContainer(const unsigned char* page, uint32_t length, unsigned char* output) {
    writeLe32(output, CONTAINER_MAGIC);
    writeLe32(output + 4, length);
    writeLe32(output + 8, computeCrc32(page, length));
    applyKeystream(output + CONTAINER_HEADER_SIZE, page, length);
}
