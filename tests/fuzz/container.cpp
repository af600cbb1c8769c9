// libFuzzer target: the page container's reader, and the packer with it.
//
// Each input is read twice:
// - as a container: whatever opens is the packing of the page it gives back, byte for byte;
// - as a page: packed, it opens to exactly itself, every CRC-32 path gives the same value for it
//   (and so does joining the CRCs of its two parts at a split the input picks), and a change to
//   the container is refused. The change is a burst of up to 32 bits inside one
//   field of the header or inside the payload, at a place and of a pattern the input picks:
//   every such change breaks the magic, the length or the CRC-32 (which finds every burst of
//   up to 32 bits), so each must be refused.
#include "page/container.h"

#include "fuzz_check.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

using Bytes = std::vector<unsigned char>;

static bool opens(const Bytes& container, Bytes* page) {
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    // An exact copy of its own, so that a read past the end shows under AddressSanitizer.
    unsigned char* copy = (unsigned char*)malloc(container.size() + (container.empty() ? 1 : 0));
    FUZZ_CHECK(copy != nullptr);
    if (!container.empty()) memcpy(copy, container.data(), container.size());
    bool ok = openContainer(copy, container.size(), &bytes, &length);
    free(copy);
    if (!ok) return false;
    FUZZ_CHECK(bytes[length] == 0);
    if (page != nullptr) page->assign(bytes, bytes + length);
    free(bytes);
    return true;
}

static uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

// Flips the bits of pattern (bit 0 always set) from bit `at` of the container onwards, kept
// inside the header field or the payload that holds bit `at`.
static void flipBurst(Bytes* container, uint64_t at, uint32_t pattern) {
    const uint64_t headerBits = 8ull * CONTAINER_HEADER_SIZE;
    const uint64_t end = at < headerBits ? (at / 32 + 1) * 32 : 8ull * container->size();
    for (int i = 0; i < 32 && at + i < end; i++) {
        if (((pattern >> i) & 1) != 0) (*container)[(at + i) / 8] ^= (unsigned char)(1u << ((at + i) % 8));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes input(data, data + size);

    // As a container.
    Bytes page;
    if (opens(input, &page)) {
        FUZZ_CHECK(size == CONTAINER_HEADER_SIZE + page.size());
        Bytes repacked(size);
        packContainer(page.data(), (uint32_t)page.size(), repacked.data());
        FUZZ_CHECK(repacked == input);
    }

    // As a page.
    if (size > 0xFFFFFFFFull - CONTAINER_HEADER_SIZE) return 0;
    const uint32_t crc = computeCrc32On(CRC32_ONE_REGISTER, data, size);
    for (int path = 0; path < CRC32_PATH_COUNT; path++) {
        if (crc32PathAvailable((Crc32Path)path)) FUZZ_CHECK(computeCrc32On((Crc32Path)path, data, size) == crc);
    }
    const uint64_t hash = fnv1a(data, size);
    const size_t split = (size_t)(hash % (size + 1));
    const uint32_t first = computeCrc32On(CRC32_ONE_REGISTER, data, split);
    const uint32_t second = computeCrc32On(CRC32_ONE_REGISTER, data + split, size - split);
    FUZZ_CHECK(combineCrc32(first, second, size - split) == crc);

    Bytes container(CONTAINER_HEADER_SIZE + size);
    packContainer(data, (uint32_t)size, container.data());
    Bytes opened;
    FUZZ_CHECK(opens(container, &opened));
    FUZZ_CHECK(opened == input);

    Bytes changed = container;
    flipBurst(&changed, (hash & 0xFFFFFFFFull) % (8ull * changed.size()), (uint32_t)(hash >> 32) | 1u);
    FUZZ_CHECK(!opens(changed, nullptr));

    Bytes longer = container;
    longer.push_back((unsigned char)hash);
    FUZZ_CHECK(!opens(longer, nullptr));
    Bytes shorter(container.begin(), container.end() - 1);
    FUZZ_CHECK(!opens(shorter, nullptr));
    return 0;
}
