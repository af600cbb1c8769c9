// The CRC-32's widest kernel: thirty-two registers in four AVX2 vectors. This file alone is
// compiled for AVX2 (and holds nothing else, so that no AVX2 code is shared with the rest); it is
// called only after the processor has been asked. Built without AVX2 it holds no kernel.
#include "page/crc32_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

bool crc32Avx2Built() {
    return true;
}

// The polynomial where bit `bit` of a register is 1, else zero.
static inline __m256i avx2Term(__m256i crc, __m256i bit, __m256i polynomial) {
    return _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(crc, bit), bit), polynomial);
}

// Vector v holds the registers of stretches 8v to 8v + 7, the first in the lowest lane.
void runCrc32Avx2Lanes(const unsigned char* bytes, uint64_t stretch, uint32_t* registers) {
    const __m256i polynomial = _mm256_set1_epi32((int)CRC32_POLYNOMIAL);
    const __m256i bit0 = _mm256_set1_epi32(1), bit1 = _mm256_set1_epi32(2);
    __m256i crc[4];
    for (int v = 0; v < 4; v++) crc[v] = _mm256_loadu_si256((const __m256i*)(registers + 8 * v));
    for (uint64_t at = 0; at < stretch; at += CRC32_AVX2_BLOCK) {
        __m256i words[4][4];  // [vector][k]: word k of this block in each of the vector's stretches
        for (int v = 0; v < 4; v++) {
            __m128i low[4], high[4];
            loadFourStretches(bytes + 8 * v * stretch + at, stretch, low);
            loadFourStretches(bytes + (8 * v + 4) * stretch + at, stretch, high);
            for (int k = 0; k < 4; k++) words[v][k] = _mm256_inserti128_si256(_mm256_castsi128_si256(low[k]), high[k], 1);
        }
        for (int k = 0; k < 4; k++) {
            __m256i term[4];  // what the next step XORs in
            for (int v = 0; v < 4; v++) {
                crc[v] = _mm256_xor_si256(crc[v], words[v][k]);
                term[v] = avx2Term(crc[v], bit0, polynomial);
            }
            for (int step = 0; step < 32; step++) {
                for (int v = 0; v < 4; v++) {
                    __m256i nextTerm = avx2Term(crc[v], bit1, polynomial);
                    crc[v] = _mm256_xor_si256(_mm256_srli_epi32(crc[v], 1), term[v]);
                    term[v] = nextTerm;
                }
            }
        }
    }
    for (int v = 0; v < 4; v++) _mm256_storeu_si256((__m256i*)(registers + 8 * v), crc[v]);
}

#else

bool crc32Avx2Built() {
    return false;
}

void runCrc32Avx2Lanes(const unsigned char*, uint64_t, uint32_t*) {}

#endif
