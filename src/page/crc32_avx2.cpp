// The CRC-32's widest kernel: thirty-two registers in four AVX2 vectors. This file alone is
// compiled for AVX2 (and holds nothing else, so that no AVX2 code is shared with the rest); it is
// called only after the processor has been asked. Built without AVX2 it holds no kernel.
#include "page/crc32_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

bool crc32Avx2Built() {
    return true;
}

// Each vector holds the registers of eight stretches: four in each 128-bit half.
struct Avx2Vectors {
    typedef __m256i Vector;
    static const int LANES = 8;
    static Vector broadcast(uint32_t value) { return _mm256_set1_epi32((int)value); }
    static Vector load(const uint32_t* at) { return _mm256_loadu_si256((const __m256i*)at); }
    static void store(uint32_t* at, Vector value) { _mm256_storeu_si256((__m256i*)at, value); }
    static Vector exclusiveOr(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector whereSet(Vector value, Vector bit) { return _mm256_cmpeq_epi32(_mm256_and_si256(value, bit), bit); }
    static Vector shiftRightOne(Vector value) { return _mm256_srli_epi32(value, 1); }
    static void loadWords(const unsigned char* first, uint64_t stretch, Vector* words) {
        __m128i low[4], high[4];
        loadFourStretches(first, stretch, low);
        loadFourStretches(first + 4 * stretch, stretch, high);
        for (int k = 0; k < 4; k++) words[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(low[k]), high[k], 1);
    }
};

void runCrc32Avx2Lanes(const unsigned char* bytes, uint64_t stretch, uint32_t* registers) {
    runVectorLanes<Avx2Vectors>(bytes, stretch, registers);
}

#else

bool crc32Avx2Built() {
    return false;
}

void runCrc32Avx2Lanes(const unsigned char*, uint64_t, uint32_t*) {}

#endif
