#pragma once
// Shared by the CRC-32 paths (crc32.cpp) and the AVX2 kernel, which has a file of its own so that
// only it is compiled for AVX2.
//
// A kernel runs `lanes` registers side by side, register i over the stretch of `stretch` bytes
// that starts at bytes + i * stretch; registers[] holds their starting values and receives their
// final ones (raw, before the final XOR). Each register takes its stretch one little-endian
// 32-bit word at a time: the word is XORed in and followed by 32 shift steps, which is the same
// as four bytes XORed in one by one, each followed by eight steps.
//
// Each step shifts a register right by one and XORs the polynomial in when the bit shifted out
// was 1. The low bits of the polynomial are zero, so bit 1 of a register is bit 0 one step later:
// the kernels test the bit of each step one step ahead, which keeps the test off the chain of
// shifts.
#include <stdint.h>

const uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;

const int CRC32_AVX2_LANE_COUNT = 32;
const uint64_t CRC32_VECTOR_BLOCK = 16;  // bytes of each stretch per round of a SIMD kernel: four words
// False when this build has no AVX2 kernel (a compiler or a target without AVX2 code).
bool crc32Avx2Built();
void runCrc32Avx2Lanes(const unsigned char* bytes, uint64_t stretch, uint32_t* registers);

#if defined(_M_X64) || defined(__x86_64__) || defined(__SSE2__)
#define CRC32_HAVE_SSE2 1
#include <emmintrin.h>

// Loads 16 bytes from each of four stretches and turns them around: words[k] holds word k of the
// four, the first stretch in the lowest lane.
static inline void loadFourStretches(const unsigned char* first, uint64_t stretch, __m128i* words) {
    __m128i a = _mm_loadu_si128((const __m128i*)first);
    __m128i b = _mm_loadu_si128((const __m128i*)(first + stretch));
    __m128i c = _mm_loadu_si128((const __m128i*)(first + 2 * stretch));
    __m128i d = _mm_loadu_si128((const __m128i*)(first + 3 * stretch));
    __m128i abLow = _mm_unpacklo_epi32(a, b);   // a0 b0 a1 b1
    __m128i abHigh = _mm_unpackhi_epi32(a, b);  // a2 b2 a3 b3
    __m128i cdLow = _mm_unpacklo_epi32(c, d);
    __m128i cdHigh = _mm_unpackhi_epi32(c, d);
    words[0] = _mm_unpacklo_epi64(abLow, cdLow);  // a0 b0 c0 d0
    words[1] = _mm_unpackhi_epi64(abLow, cdLow);
    words[2] = _mm_unpacklo_epi64(abHigh, cdHigh);
    words[3] = _mm_unpackhi_epi64(abHigh, cdHigh);
}

// The kernel of the SIMD paths, over four vectors of V::LANES registers each: vector v holds the
// registers of stretches V::LANES * v onwards, the first in the lowest lane. V gives the vector
// type and its operations on 32-bit lanes; static, so that each file that runs it (compiled for
// its own instruction set) keeps its own copy.
template <typename V>
static void runVectorLanes(const unsigned char* bytes, uint64_t stretch, uint32_t* registers) {
    typedef typename V::Vector Vector;
    const Vector polynomial = V::broadcast(CRC32_POLYNOMIAL), bit0 = V::broadcast(1), bit1 = V::broadcast(2);
    Vector crc[4];
    for (int v = 0; v < 4; v++) crc[v] = V::load(registers + V::LANES * v);
    for (uint64_t at = 0; at < stretch; at += CRC32_VECTOR_BLOCK) {
        Vector words[4][4];  // [vector][k]: word k of this block in each of the vector's stretches
        for (int v = 0; v < 4; v++) V::loadWords(bytes + V::LANES * v * stretch + at, stretch, words[v]);
        for (int k = 0; k < 4; k++) {
            Vector term[4];  // what the next step XORs in: the polynomial where the bit is 1
            for (int v = 0; v < 4; v++) {
                crc[v] = V::exclusiveOr(crc[v], words[v][k]);
                term[v] = V::both(V::whereSet(crc[v], bit0), polynomial);
            }
            // Two steps a turn, so that each term takes the register of the one just used.
            for (int step = 0; step < 32; step += 2) {
                for (int v = 0; v < 4; v++) {
                    Vector secondTerm = V::both(V::whereSet(crc[v], bit1), polynomial);
                    crc[v] = V::exclusiveOr(V::shiftRightOne(crc[v]), term[v]);
                    term[v] = V::both(V::whereSet(crc[v], bit1), polynomial);
                    crc[v] = V::exclusiveOr(V::shiftRightOne(crc[v]), secondTerm);
                }
            }
        }
    }
    for (int v = 0; v < 4; v++) V::store(registers + V::LANES * v, crc[v]);
}
#endif
