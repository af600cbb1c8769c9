// CRC-32 bit by bit: in one register, or in registers side by side over separate stretches of the
// bytes, joined by the CRC combination. No platform code here beyond the processor's own
// instructions; the packer builds this file with the machine's own compiler.
#include "page/crc32.h"

#include "page/crc32_lanes.h"

#if defined(_M_X64) || defined(__x86_64__)
#define CRC32_HAVE_CPUID 1
#if defined(_MSC_VER)
#include <intrin.h>
#include <immintrin.h>
#else
#include <cpuid.h>
#endif
#endif

static const uint32_t CRC32_INITIAL = 0xFFFFFFFFu;
#if CRC32_HAVE_SSE2
static const bool SSE2_BUILT = true;
#else
static const bool SSE2_BUILT = false;
#endif

static inline uint32_t bitMask(uint32_t value, int bit) {
    return 0u - ((value >> bit) & 1u);
}

// The raw register after the bytes, from a given register. Each step shifts right by one and XORs
// the polynomial in when the bit shifted out was 1; a bit of the register reaches bit 0 unchanged
// up to five steps later, so the bit each step shifts out is read ahead from an earlier register,
// which keeps the steps from waiting on one another.
static uint32_t runOneRegister(uint32_t crc, const unsigned char* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        uint32_t out0 = bitMask(crc, 0), out1 = bitMask(crc, 1), out2 = bitMask(crc, 2);
        uint32_t out3 = bitMask(crc, 3), out4 = bitMask(crc, 4), out5 = bitMask(crc, 5);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out0);
        uint32_t out6 = bitMask(crc, 5);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out1);
        uint32_t out7 = bitMask(crc, 5);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out2);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out3);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out4);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out5);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out6);
        crc = (crc >> 1) ^ (CRC32_POLYNOMIAL & out7);
    }
    return crc;
}

static uint32_t readLe32(const unsigned char* bytes) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

//--- four registers in general-purpose registers

static const int SCALAR_LANE_COUNT = 4;
static const uint64_t SCALAR_BLOCK = 4;

static void runScalarLanes(const unsigned char* bytes, uint64_t stretch, uint32_t* registers) {
    uint32_t crc[SCALAR_LANE_COUNT];
    for (int lane = 0; lane < SCALAR_LANE_COUNT; lane++) crc[lane] = registers[lane];
    for (uint64_t at = 0; at < stretch; at += SCALAR_BLOCK) {
        uint32_t term[SCALAR_LANE_COUNT];  // what the next step XORs in
        for (int lane = 0; lane < SCALAR_LANE_COUNT; lane++) {
            crc[lane] ^= readLe32(bytes + lane * stretch + at);
            term[lane] = CRC32_POLYNOMIAL & bitMask(crc[lane], 0);
        }
        for (int step = 0; step < 32; step += 2) {  // two steps a turn, as in the SIMD kernels
            for (int lane = 0; lane < SCALAR_LANE_COUNT; lane++) {
                uint32_t secondTerm = CRC32_POLYNOMIAL & bitMask(crc[lane], 1);
                crc[lane] = (crc[lane] >> 1) ^ term[lane];
                term[lane] = CRC32_POLYNOMIAL & bitMask(crc[lane], 1);
                crc[lane] = (crc[lane] >> 1) ^ secondTerm;
            }
        }
    }
    for (int lane = 0; lane < SCALAR_LANE_COUNT; lane++) registers[lane] = crc[lane];
}

//--- sixteen registers in four SSE2 vectors

#if CRC32_HAVE_SSE2
static const int SSE2_LANE_COUNT = 16;

struct Sse2Vectors {
    typedef __m128i Vector;
    static const int LANES = 4;
    static Vector broadcast(uint32_t value) { return _mm_set1_epi32((int)value); }
    static Vector load(const uint32_t* at) { return _mm_loadu_si128((const __m128i*)at); }
    static void store(uint32_t* at, Vector value) { _mm_storeu_si128((__m128i*)at, value); }
    static Vector exclusiveOr(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector whereSet(Vector value, Vector bit) { return _mm_cmpeq_epi32(_mm_and_si128(value, bit), bit); }
    static Vector shiftRightOne(Vector value) { return _mm_srli_epi32(value, 1); }
    static void loadWords(const unsigned char* first, uint64_t stretch, Vector* words) {
        loadFourStretches(first, stretch, words);
    }
};
#endif

//--- joining registers: multiplication modulo the polynomial, bit by bit

// Polynomials over GF(2) in the CRC's reflected order: bit 31 is the coefficient of x^0.
static uint32_t multiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (int i = 0; i < 32; i++) {
        product ^= b & bitMask(a, 31 - i);
        b = (b >> 1) ^ (CRC32_POLYNOMIAL & bitMask(b, 0));  // b times x
    }
    return product;
}

// x^(8n) modulo the polynomial, what n zero bytes multiply a register by: (x^8)^n by squaring,
// so that no length overflows.
static uint32_t zeroBytesFactor(uint64_t n) {
    uint32_t result = 0x80000000u;  // 1
    uint32_t square = 0x00800000u;  // x^8
    for (; n != 0; n >>= 1) {
        if ((n & 1) != 0) result = multiplyModP(result, square);
        square = multiplyModP(square, square);
    }
    return result;
}

// A register that has run over B from its value after A holds A's register times x^(8|B|), XOR
// the register that B gives from zero. The initial and final XORs cancel in the same way.
uint32_t combineCrc32(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    return multiplyModP(crcA, zeroBytesFactor(lengthB)) ^ crcB;
}

//--- the paths

struct LaneKernel {
    int lanes;
    uint64_t block;
    void (*run)(const unsigned char* bytes, uint64_t stretch, uint32_t* registers);
};

// The first register starts from the initial value and the others from zero; the bytes after
// the last whole block of every stretch go through one register at the end.
static uint32_t runInLanes(const LaneKernel& kernel, const unsigned char* bytes, uint64_t count) {
    const uint64_t stretch = count / ((uint64_t)kernel.lanes * kernel.block) * kernel.block;
    uint32_t crc = CRC32_INITIAL;
    uint64_t done = 0;
    if (stretch != 0) {
        uint32_t registers[CRC32_AVX2_LANE_COUNT] = {CRC32_INITIAL};
        kernel.run(bytes, stretch, registers);
        const uint32_t shift = zeroBytesFactor(stretch);
        crc = registers[0];
        for (int lane = 1; lane < kernel.lanes; lane++) crc = multiplyModP(crc, shift) ^ registers[lane];
        done = stretch * (uint64_t)kernel.lanes;
    }
    return runOneRegister(crc, bytes + done, count - done);
}

static bool processorRunsAvx2() {
#if CRC32_HAVE_CPUID
    unsigned int leaf1Ecx = 0, leaf7Ebx = 0;
    unsigned long long enabledState = 0;  // XCR0: which register files the system saves
#if defined(_MSC_VER)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    leaf1Ecx = (unsigned int)info[2];
    __cpuidex(info, 7, 0);
    leaf7Ebx = (unsigned int)info[1];
    const bool osSavesState = (leaf1Ecx & (1u << 27)) != 0;
    if (osSavesState) enabledState = _xgetbv(0);
#else
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    leaf1Ecx = ecx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    leaf7Ebx = ebx;
    const bool osSavesState = (leaf1Ecx & (1u << 27)) != 0;
    if (osSavesState) {
        unsigned int low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        enabledState = ((unsigned long long)high << 32) | low;
    }
#endif
    const bool hasAvx = (leaf1Ecx & (1u << 28)) != 0;
    const bool hasAvx2 = (leaf7Ebx & (1u << 5)) != 0;
    return osSavesState && hasAvx && hasAvx2 && (enabledState & 6) == 6;  // SSE and AVX state
#else
    return false;
#endif
}

bool crc32PathAvailable(Crc32Path path) {
    static int avx2 = -1;  // not yet asked
    switch (path) {
    case CRC32_ONE_REGISTER:
    case CRC32_SCALAR_LANES:
        return true;
    case CRC32_SSE2_LANES:
        return SSE2_BUILT;
    case CRC32_AVX2_LANES:
        if (avx2 < 0) avx2 = crc32Avx2Built() && processorRunsAvx2() ? 1 : 0;
        return avx2 == 1;
    }
    return false;
}

uint32_t computeCrc32On(Crc32Path path, const unsigned char* bytes, uint64_t count) {
    if (!crc32PathAvailable(path)) path = CRC32_ONE_REGISTER;
    switch (path) {
    case CRC32_SCALAR_LANES:
        return ~runInLanes(LaneKernel{SCALAR_LANE_COUNT, SCALAR_BLOCK, runScalarLanes}, bytes, count);
#if CRC32_HAVE_SSE2
    case CRC32_SSE2_LANES:
        return ~runInLanes(LaneKernel{SSE2_LANE_COUNT, CRC32_VECTOR_BLOCK, runVectorLanes<Sse2Vectors>}, bytes, count);
#endif
    case CRC32_AVX2_LANES:
        return ~runInLanes(LaneKernel{CRC32_AVX2_LANE_COUNT, CRC32_VECTOR_BLOCK, runCrc32Avx2Lanes}, bytes, count);
    default:
        return ~runOneRegister(CRC32_INITIAL, bytes, count);
    }
}

static int chosenPath = -1;  // not yet chosen: the widest available on first use

Crc32Path chosenCrc32Path() {
    if (chosenPath < 0) {
        chosenPath = CRC32_ONE_REGISTER;
        for (int path = CRC32_PATH_COUNT - 1; path > CRC32_ONE_REGISTER; path--) {
            if (crc32PathAvailable((Crc32Path)path)) {
                chosenPath = path;
                break;
            }
        }
    }
    return (Crc32Path)chosenPath;
}

bool chooseCrc32Path(Crc32Path path) {
    if ((int)path < 0 || (int)path >= CRC32_PATH_COUNT || !crc32PathAvailable(path)) return false;
    chosenPath = path;
    return true;
}

uint32_t computeCrc32(const unsigned char* bytes, uint64_t count) {
    return computeCrc32On(chosenCrc32Path(), bytes, count);
}

const char* crc32PathName(Crc32Path path) {
    switch (path) {
    case CRC32_ONE_REGISTER:
        return "one register";
    case CRC32_SCALAR_LANES:
        return "4 scalar lanes";
    case CRC32_SSE2_LANES:
        return "16 SSE2 lanes";
    case CRC32_AVX2_LANES:
        return "32 AVX2 lanes";
    }
    return "?";
}
