// libFuzzer target: the file version in a runtime library's version resource, bytes that come
// from a file in a folder the user or an administrator names. A block is accepted only when its
// root says "VS_VERSION_INFO", holds the whole fixed information inside both its own length and
// the bytes given, and carries the signature; the version is then that information's file
// version, and a refused block leaves the version as it was.
#include "loader/runtime_version.h"

#include "fuzz_check.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static uint32_t word16(const uint8_t* at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8;
}

static uint32_t word32(const uint8_t* at) {
    return word16(at) | word16(at + 2) << 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read past it is the sanitizer's to see.
    uint8_t* bytes = size > 0 ? (uint8_t*)malloc(size) : nullptr;
    if (size > 0) memcpy(bytes, data, size);
    RuntimeVersion version = {{1, 2, 3, 4}};
    const bool read = fileVersionOfResource(bytes, size, &version);

    bool whole = size >= 92 && word16(bytes) >= 92 && word16(bytes) <= size && word16(bytes + 2) >= 52 &&
                 word32(bytes + 40) == 0xFEEF04BDu;
    const char key[] = "VS_VERSION_INFO";
    for (size_t i = 0; whole && i < sizeof key; i++) whole = word16(bytes + 6 + 2 * i) == (uint32_t)key[i];
    FUZZ_CHECK(read == whole);
    if (read) {
        const uint32_t high = word32(bytes + 48), low = word32(bytes + 52);
        FUZZ_CHECK(version.parts[0] == high >> 16 && version.parts[1] == (high & 0xFFFF));
        FUZZ_CHECK(version.parts[2] == low >> 16 && version.parts[3] == (low & 0xFFFF));
    } else {
        FUZZ_CHECK(version.parts[0] == 1 && version.parts[1] == 2 && version.parts[2] == 3 && version.parts[3] == 4);
    }
    free(bytes);
    return 0;
}
