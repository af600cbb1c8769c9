#pragma once
// A copy of some bytes that ends exactly where a no-access page begins, so that a reader that
// looks even one byte past them faults instead of reading neighbouring memory. Win32 under Wine
// and on Windows, mmap in the native build.
#include <stddef.h>
#include <string.h>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<unsigned char>& bytes) : size_(bytes.size()) {
        const size_t page = pageSize();
        const size_t readable = (size_ + page - 1) / page * page;
        mapped_ = readable + page;
        base_ = reserve(mapped_);
        if (base_ == nullptr || !forbid(base_ + readable, page)) return;
        data_ = base_ + readable - size_;
        if (size_ != 0) memcpy(data_, bytes.data(), size_);
    }
    ~GuardedBytes() {
        if (base_ != nullptr) release(base_, mapped_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
#if defined(_WIN32)
    static size_t pageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
    static unsigned char* reserve(size_t size) {
        return (unsigned char*)VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    static bool forbid(unsigned char* at, size_t size) {
        DWORD previous = 0;
        return VirtualProtect(at, size, PAGE_NOACCESS, &previous) != 0;
    }
    static void release(unsigned char* at, size_t) { VirtualFree(at, 0, MEM_RELEASE); }
#else
    static size_t pageSize() { return (size_t)sysconf(_SC_PAGESIZE); }
    static unsigned char* reserve(size_t size) {
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return at == MAP_FAILED ? nullptr : (unsigned char*)at;
    }
    static bool forbid(unsigned char* at, size_t size) { return mprotect(at, size, PROT_NONE) == 0; }
    static void release(unsigned char* at, size_t size) { munmap(at, size); }
#endif

    size_t size_;
    size_t mapped_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
};
