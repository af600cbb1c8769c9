// The CRC-32's paths: one register, scalar lanes, SSE2 lanes, AVX2 lanes. Each path is forced in
// turn and checked against known values and a plain bit-by-bit CRC of the test's own; the
// combination that joins the lanes is checked on its own.
//
// With SCHEMORA_TEST_CRC_PATH set (one_register, scalar_lanes, sse2_lanes, avx2_lanes) every test
// of the process runs on that path: the build runs the container's own tests once per path so.
#include "page/container.h"

#include "guarded_bytes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const Crc32Path ALL_PATHS[] = {CRC32_ONE_REGISTER, CRC32_SCALAR_LANES, CRC32_SSE2_LANES, CRC32_AVX2_LANES};
const char* const PATH_WORDS[] = {"one_register", "scalar_lanes", "sse2_lanes", "avx2_lanes"};

// The textbook form: XOR the byte in, then eight times shift right and XOR the polynomial in when
// the bit shifted out was 1.
uint32_t referenceCrc32(const unsigned char* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The bytes of the known values below: the high byte of each state of the LCG
// x = x * 1103515245 + 12345 (mod 2^32), from x = 1.
Bytes lcgBytes(size_t count) {
    Bytes bytes(count);
    uint32_t x = 1;
    for (unsigned char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = (unsigned char)(x >> 24);
    }
    return bytes;
}

std::vector<Crc32Path> availablePaths() {
    std::vector<Crc32Path> paths;
    for (Crc32Path path : ALL_PATHS) {
        if (crc32PathAvailable(path)) paths.push_back(path);
    }
    return paths;
}

// Chooses a path for one test and puts the previous choice back afterwards.
class ChosenPath {
public:
    explicit ChosenPath(Crc32Path path) : previous_(chosenCrc32Path()) { chosen_ = chooseCrc32Path(path); }
    ~ChosenPath() { (void)chooseCrc32Path(previous_); }
    bool chosen() const { return chosen_; }

private:
    Crc32Path previous_;
    bool chosen_;
};

// The path named by SCHEMORA_TEST_CRC_PATH, for the whole process.
class PathFromEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const char* word = getenv("SCHEMORA_TEST_CRC_PATH");
        if (word == nullptr || *word == 0) return;
        for (int i = 0; i < CRC32_PATH_COUNT; i++) {
            if (strcmp(word, PATH_WORDS[i]) != 0) continue;
            if (!crc32PathAvailable(ALL_PATHS[i])) GTEST_SKIP() << word << " is not available on this processor";
            ASSERT_TRUE(chooseCrc32Path(ALL_PATHS[i]));
            return;
        }
        FAIL() << "SCHEMORA_TEST_CRC_PATH names no path: " << word;
    }
};
[[maybe_unused]] testing::Environment* const pathFromEnvironment = testing::AddGlobalTestEnvironment(new PathFromEnvironment);

}  // namespace

TEST(Crc32Paths, TheOneRegisterAndTheScalarLanesRunEverywhere) {
    EXPECT_TRUE(crc32PathAvailable(CRC32_ONE_REGISTER));
    EXPECT_TRUE(crc32PathAvailable(CRC32_SCALAR_LANES));
#if defined(_M_X64) || defined(__x86_64__)
    EXPECT_TRUE(crc32PathAvailable(CRC32_SSE2_LANES)) << "every x64 processor has SSE2";
#endif
}

TEST(Crc32Paths, TheDefaultIsTheWidestAvailableAndOnlyAvailablePathsCanBeChosen) {
    Crc32Path widest = CRC32_ONE_REGISTER;
    for (Crc32Path path : availablePaths()) widest = path;
    const char* forced = getenv("SCHEMORA_TEST_CRC_PATH");
    if (forced == nullptr || *forced == 0) EXPECT_EQ(chosenCrc32Path(), widest);

    for (Crc32Path path : ALL_PATHS) {
        SCOPED_TRACE(crc32PathName(path));
        ChosenPath choice(path);
        EXPECT_EQ(choice.chosen(), crc32PathAvailable(path));
        if (choice.chosen()) EXPECT_EQ(chosenCrc32Path(), path);
    }
    const Crc32Path before = chosenCrc32Path();
    EXPECT_FALSE(chooseCrc32Path((Crc32Path)CRC32_PATH_COUNT));
    EXPECT_FALSE(chooseCrc32Path((Crc32Path)-1));
    EXPECT_EQ(chosenCrc32Path(), before) << "a refused choice changed the path";
}

TEST(Crc32Paths, KnownValuesOnEveryPath) {
    const Bytes lcg = lcgBytes(1700000);
    const Bytes zeros(1 << 20, 0x00), ones(1 << 20, 0xFF);
    const std::string check = "123456789";
    struct Case {
        const char* what;
        const unsigned char* bytes;
        size_t count;
        uint32_t crc;  // from zlib's crc32
    };
    const Case cases[] = {
        {"123456789", (const unsigned char*)check.data(), check.size(), 0xCBF43926u},
        {"no bytes", lcg.data(), 0, 0},
        {"LCG, 255 bytes", lcg.data(), 255, 0xF9CECE99u},
        {"LCG, 256 bytes", lcg.data(), 256, 0xA34AA4CAu},
        {"LCG, 511 bytes", lcg.data(), 511, 0x5FBAF7BEu},
        {"LCG, 512 bytes", lcg.data(), 512, 0x3D884550u},
        {"LCG, 513 bytes", lcg.data(), 513, 0x4FED1067u},
        {"LCG, 4096 bytes", lcg.data(), 4096, 0x831F81DEu},
        {"LCG, 100003 bytes", lcg.data(), 100003, 0xD8F7C66Du},
        {"LCG, 1699999 bytes", lcg.data(), 1699999, 0x5749DA35u},
        {"LCG, 1700000 bytes", lcg.data(), 1700000, 0xBE5333BAu},
        {"1 MiB of zeros", zeros.data(), zeros.size(), 0xA738EA1Cu},
        {"1 MiB of 0xFF", ones.data(), ones.size(), 0x956BAC74u},
    };
    for (Crc32Path path : availablePaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << crc32PathName(path) << ", " << c.what);
            EXPECT_EQ(computeCrc32On(path, c.bytes, c.count), c.crc);
        }
    }
}

// Every length up to three times the widest round of all lanes (32 stretches of 16 bytes), from
// every start within a word: each split into stretches and a tail, and unaligned loads.
TEST(Crc32Paths, EveryLengthAndStartAgreesWithTheTextbookForm) {
    const Bytes bytes = lcgBytes(3 * 512 + 8);
    for (Crc32Path path : availablePaths()) {
        SCOPED_TRACE(crc32PathName(path));
        int mismatches = 0;
        for (size_t start = 0; start < 4; start++) {
            for (size_t count = 0; start + count <= 3 * 512 + 4 && mismatches < 5; count++) {
                const uint32_t expected = referenceCrc32(bytes.data() + start, count);
                const uint32_t actual = computeCrc32On(path, bytes.data() + start, count);
                if (actual != expected) mismatches++;
                EXPECT_EQ(actual, expected) << "start " << start << ", " << count << " bytes";
            }
        }
    }
}

// A wrong bit in any one stretch, or in the tail, changes the CRC on every path; the page reads
// right to its last byte, which sits against a no-access page.
TEST(Crc32Paths, AFlippedBitInEveryStretchAndTheTailChangesTheCrc) {
    const size_t count = 32 * 16 * 9 + 300;  // nine rounds of the widest lanes, and a tail
    GuardedBytes guarded(lcgBytes(count));
    ASSERT_NE(guarded.data(), nullptr);
    unsigned char* bytes = guarded.data();
    const uint32_t sound = referenceCrc32(bytes, count);
    for (Crc32Path path : availablePaths()) {
        SCOPED_TRACE(crc32PathName(path));
        ASSERT_EQ(computeCrc32On(path, bytes, count), sound);
        for (size_t at = 0; at < count; at += 37) {
            const int bit = (int)(at % 8);
            bytes[at] ^= (unsigned char)(1u << bit);
            EXPECT_NE(computeCrc32On(path, bytes, count), sound) << "bit " << bit << " of byte " << at;
            bytes[at] ^= (unsigned char)(1u << bit);
        }
        bytes[count - 1] ^= 0x80;
        EXPECT_NE(computeCrc32On(path, bytes, count), sound) << "the last bit";
        bytes[count - 1] ^= 0x80;
    }
}

// A container packed on one path opens on every other, and gives its page back.
TEST(Crc32Paths, ContainersPackedOnOnePathOpenOnEveryOther) {
    const Bytes page = lcgBytes(100003);
    for (Crc32Path packer : availablePaths()) {
        Bytes container(CONTAINER_HEADER_SIZE + page.size());
        {
            ChosenPath choice(packer);
            ASSERT_TRUE(choice.chosen());
            packContainer(page.data(), (uint32_t)page.size(), container.data());
        }
        for (Crc32Path reader : availablePaths()) {
            SCOPED_TRACE(testing::Message() << "packed on " << crc32PathName(packer) << ", read on "
                                            << crc32PathName(reader));
            ChosenPath choice(reader);
            unsigned char* opened = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(openContainer(container.data(), container.size(), &opened, &length));
            EXPECT_TRUE(length == page.size() && memcmp(opened, page.data(), page.size()) == 0);
            free(opened);
        }
    }
}

TEST(Crc32Combine, JoinsTheCrcsOfTwoPartsAtEverySplit) {
    const Bytes bytes = lcgBytes(700);
    const uint32_t whole = referenceCrc32(bytes.data(), bytes.size());
    for (size_t split = 0; split <= bytes.size(); split += 7) {
        const uint32_t first = referenceCrc32(bytes.data(), split);
        const uint32_t second = referenceCrc32(bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(combineCrc32(first, second, bytes.size() - split), whole) << "split at " << split;
    }
    EXPECT_EQ(combineCrc32(0x12345678u, 0, 0), 0x12345678u) << "an empty second part leaves the first";
}

// Lengths far beyond any buffer: joining is associative, so three parts joined either way agree.
TEST(Crc32Combine, LengthsOfManyGigabytesJoinAssociatively) {
    const uint32_t a = 0xCBF43926u, b = 0x414FA339u, c = 0xE8B7BE43u;
    const uint64_t lengths[] = {1, 8, 0xFFFFFFFFull, 0x100000000ull, 0x123456789ABull, 1ull << 60};
    for (uint64_t lengthB : lengths) {
        for (uint64_t lengthC : lengths) {
            SCOPED_TRACE(testing::Message() << "B " << lengthB << " bytes, C " << lengthC << " bytes");
            const uint32_t left = combineCrc32(combineCrc32(a, b, lengthB), c, lengthC);
            const uint32_t right = combineCrc32(a, combineCrc32(b, c, lengthC), lengthB + lengthC);
            EXPECT_EQ(left, right);
        }
    }
    // And a length that a buffer can hold, worked through: A then 2^20 zero bytes.
    const Bytes zeros(1 << 20, 0);
    const std::string text = "123456789";
    Bytes joined(text.begin(), text.end());
    joined.insert(joined.end(), zeros.begin(), zeros.end());
    EXPECT_EQ(combineCrc32(0xCBF43926u, 0xA738EA1Cu, zeros.size()), referenceCrc32(joined.data(), joined.size()));
}
