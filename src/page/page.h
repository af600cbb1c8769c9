#pragma once
#include <stdint.h>

// The unscrambled editor page: length bytes followed by one NUL. Made once, never changed.
struct EmbeddedPage {
    unsigned char* bytes;
    uint32_t length;
};

const uint16_t PAGE_RESOURCE_ID = 101;

[[nodiscard]] bool unpackPage(EmbeddedPage* page);
