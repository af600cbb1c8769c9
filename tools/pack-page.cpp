// Build-time packer: turns the editor page into the "ERX1" container that the executable
// embeds as RCDATA 101.   usage: pack-page <page.html> <container.erx>
#include "page/container.h"

#include <stdio.h>
#include <stdlib.h>

// Returns the whole file in a buffer from malloc that belongs to the caller, or null on any
// failure. The length is set only on success.
static unsigned char* readFile(const char* path, uint32_t* length) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return nullptr;
    unsigned char* bytes = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    // The limit keeps header plus page within 32 bits, so the sum in main cannot overflow even
    // where size_t has 32.
    if (size >= 0 && (unsigned long)size <= 0xFFFFFFFFul - CONTAINER_HEADER_SIZE && fseek(file, 0, SEEK_SET) == 0) {
        // The extra byte keeps the request above zero: malloc(0) may return null, and an empty
        // page would then look like a failed read.
        bytes = (unsigned char*)malloc((size_t)size + 1);
        if (bytes != nullptr && fread(bytes, 1, (size_t)size, file) != (size_t)size) {
            free(bytes);
            bytes = nullptr;
        }
    }
    fclose(file);
    if (bytes != nullptr) *length = (uint32_t)size;
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pack-page <page.html> <container.erx>\n");
        return 2;
    }
    uint32_t length = 0;
    unsigned char* page = readFile(argv[1], &length);
    if (page == nullptr) {
        fprintf(stderr, "pack-page: cannot read %s\n", argv[1]);
        return 1;
    }
    size_t size = (size_t)CONTAINER_HEADER_SIZE + length;
    unsigned char* container = (unsigned char*)malloc(size);
    if (container == nullptr) return 1;
    packContainer(page, length, container);

    FILE* out = fopen(argv[2], "wb");
    bool ok = out != nullptr && fwrite(container, 1, size, out) == size;
    // Buffered output may fail only when it is flushed here, so closing counts as part of the
    // write.
    if (out != nullptr && fclose(out) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "pack-page: cannot write %s\n", argv[2]);
        // Removes a partial container, so that a later build step cannot embed it.
        remove(argv[2]);
        return 1;
    }
    return 0;
}
