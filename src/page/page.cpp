#include "page/page.h"

#include "launcher/primitives.h"
#include "page/container.h"

// The container is read in place from the mapped resource and never copied.
bool unpackPage(EmbeddedPage* page) {
    uint32_t size = 0;
    const unsigned char* container = loadRcData(PAGE_RESOURCE_ID, &size);
    if (container == nullptr) return false;
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    if (!openContainer(container, size, &bytes, &length)) return false;
    page->bytes = bytes;
    page->length = length;
    return true;
}
