// The page container: CRC-32, the xorshift128+ keystream, the reader's checks and the packer.
#include "page/container.h"

#include "page_seed.h"

#include "guarded_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// xorshift128+ (23, 17, 26), written out here so the product's generator is checked against
// something that does not share its code.
struct ReferenceStream {
    uint64_t s0;
    uint64_t s1;
    uint64_t next() {
        uint64_t x = s0;
        const uint64_t y = s1;
        s0 = y;
        x ^= x << 23;
        s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
        return s1 + y;
    }
};

ReferenceStream referenceFromSeed() {
    return ReferenceStream{PAGE_SEED_PIECE_0 ^ PAGE_SEED_PIECE_1, PAGE_SEED_PIECE_2 ^ PAGE_SEED_PIECE_3};
}

void putLe32(Bytes* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*out)[at + i] = (unsigned char)(value >> (8 * i));
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A well-formed container built by the test itself: header, then the page XORed with the
// reference keystream, eight bytes per word, lowest byte first.
Bytes makeContainer(const Bytes& page) {
    Bytes out(12 + page.size());
    out[0] = 'E';
    out[1] = 'R';
    out[2] = 'X';
    out[3] = '1';
    putLe32(&out, 4, (uint32_t)page.size());
    putLe32(&out, 8, computeCrc32(page.data(), page.size()));
    ReferenceStream stream = referenceFromSeed();
    uint64_t word = 0;
    for (size_t i = 0; i < page.size(); i++) {
        if (i % 8 == 0) word = stream.next();
        out[12 + i] = (unsigned char)(page[i] ^ (unsigned char)(word >> (8 * (i % 8))));
    }
    return out;
}

Bytes randomBytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = (unsigned char)(generator() & 0xFF);
    return bytes;
}

// Opens a container and releases the page; the size passed may differ from the buffer's.
bool opens(const unsigned char* container, uint64_t size) {
    unsigned char* page = nullptr;
    uint32_t length = 0;
    bool ok = openContainer(container, size, &page, &length);
    if (ok) free(page);
    return ok;
}
bool opens(const GuardedBytes& container) {
    EXPECT_NE(container.data(), nullptr) << "could not set up the guard page";
    return container.data() != nullptr && opens(container.data(), container.size());
}
bool opens(const Bytes& container) { return opens(GuardedBytes(container)); }

}  // namespace

//--- CRC-32

TEST(PageCrc32, StandardCheckValues) {
    const std::pair<std::string, uint32_t> cases[] = {
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(computeCrc32((const unsigned char*)c.first.data(), c.first.size()), c.second);
    }
    const unsigned char nothing[1] = {0x55};
    EXPECT_EQ(computeCrc32(nothing, 0), 0u) << "the CRC-32 of no bytes";
}

//--- keystream

// The build's seed setting, 32 hex digits: the first 16 are s0, the last 16 s1. Read here from
// the setting's text, not from the pieces the build splits it into.
TEST(PageKeystream, SeedIsTheBuildSettingHighHalfFirst) {
    const std::string text = SCHEMORA_PAGE_SEED_TEXT;
    ASSERT_EQ(text.size(), 32u);
    PageKeystream stream{0, 0};
    seedKeystream(&stream);
    EXPECT_EQ(stream.s0, strtoull(text.substr(0, 16).c_str(), nullptr, 16));
    EXPECT_EQ(stream.s1, strtoull(text.substr(16).c_str(), nullptr, 16));
}

// Known answers of xorshift128+ (23, 17, 26; output s1 + y), from an implementation written apart
// from the program's. The test's own generator, which builds the containers below, must agree.
struct KnownAnswers {
    uint64_t s0;
    uint64_t s1;
    std::vector<uint64_t> words;
};

const KnownAnswers KNOWN_ANSWERS[] = {
    {1, 2, {0x800045ull, 0x2000104ull, 0x4000020010c3ull, 0xc00002103045ull}},
    {0x0123456789abcdefull, 0xfedcba9876543210ull, {0x4b182deded661907ull, 0x4b182e0a46eba587ull, 0x1738ed21d98fb1acull}},
};

TEST(PageKeystream, NextWordIsXorshift128PlusWithShifts23_17_26) {
    // One step worked by hand: x = 1, y = 2; x ^= x << 23 gives 0x800001;
    // s1 = 0x800001 ^ 2 ^ (0x800001 >> 17) ^ (2 >> 26) = 0x800043; output s1 + y.
    PageKeystream small{1, 2};
    EXPECT_EQ(nextWord(&small), 0x800045u);
    EXPECT_EQ(small.s0, 2u);
    EXPECT_EQ(small.s1, 0x800043u);

    for (const KnownAnswers& known : KNOWN_ANSWERS) {
        SCOPED_TRACE(testing::Message() << std::hex << "from s0 = 0x" << known.s0 << ", s1 = 0x" << known.s1);
        PageKeystream stream{known.s0, known.s1};
        ReferenceStream reference{known.s0, known.s1};
        for (size_t i = 0; i < known.words.size(); i++) {
            EXPECT_EQ(nextWord(&stream), known.words[i]) << "word " << i;
            EXPECT_EQ(reference.next(), known.words[i]) << "the test's own generator, word " << i;
        }
    }
}

TEST(PageKeystream, NineBytesUseTwoWordsLowestByteFirst) {
    ReferenceStream reference = referenceFromSeed();
    const uint64_t first = reference.next();  // the seed itself is never used as a word
    const uint64_t second = reference.next();
    const Bytes zeros(9, 0);
    Bytes out(10, 0xEE);
    applyKeystream(out.data(), zeros.data(), 9);
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], (unsigned char)(first >> (8 * i))) << "byte " << i;
    EXPECT_EQ(out[8], (unsigned char)(second & 0xFF)) << "byte 8 takes the lowest byte of the second word";
    EXPECT_EQ(out[9], 0xEE) << "wrote past the count";

    // In place, as the packer may do, and XOR twice gives the bytes back.
    Bytes text = bytesOf("erFileEsterno in place");
    Bytes scrambled = text;
    applyKeystream(scrambled.data(), scrambled.data(), scrambled.size());
    EXPECT_NE(scrambled, text);
    applyKeystream(scrambled.data(), scrambled.data(), scrambled.size());
    EXPECT_EQ(scrambled, text);
}

//--- reader

TEST(ContainerReader, EmptyPageNeedsCrcZero) {
    Bytes empty = {'E', 'R', 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0};
    GuardedBytes guarded(empty);
    ASSERT_NE(guarded.data(), nullptr);
    unsigned char* page = nullptr;
    uint32_t length = 99;
    ASSERT_TRUE(openContainer(guarded.data(), guarded.size(), &page, &length));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(page[0], 0) << "the buffer holds one NUL byte";
    free(page);

    for (uint32_t crc : {1u, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes damaged = empty;
        putLe32(&damaged, 8, crc);
        EXPECT_FALSE(opens(damaged)) << "stored CRC " << crc;
    }
}

TEST(ContainerReader, RefusesDamagedContainers) {
    const Bytes page = bytesOf("<!doctype html><title>Schema E-R</title>");
    const Bytes good = makeContainer(page);
    ASSERT_TRUE(opens(good)) << "the well-formed container itself must open";
    const uint32_t n = (uint32_t)page.size();

    struct Case {
        std::string what;
        Bytes container;
    };
    std::vector<Case> cases;
    auto with = [&](std::string what, void (*change)(Bytes*, uint32_t)) {
        Bytes c = good;
        change(&c, n);
        cases.push_back({std::move(what), std::move(c)});
    };
    // Short containers: every size up to 11, from a valid header and from a valid empty page.
    const Bytes emptyPage = {'E', 'R', 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t size = 0; size <= 11; size++) {
        cases.push_back({"prefix of " + std::to_string(size) + " bytes", Bytes(good.begin(), good.begin() + size)});
        cases.push_back({"empty page cut to " + std::to_string(size), Bytes(emptyPage.begin(), emptyPage.begin() + size)});
    }
    // Magic.
    for (int i = 0; i < 4; i++) {
        Bytes c = good;
        c[i] ^= 0x01;
        cases.push_back({"magic byte " + std::to_string(i) + " changed", c});
    }
    with("magic in lower case", [](Bytes* c, uint32_t) { (*c)[0] = 'e', (*c)[1] = 'r', (*c)[2] = 'x'; });
    with("magic Erx1", [](Bytes* c, uint32_t) { (*c)[1] = 'r', (*c)[2] = 'x'; });
    with("magic in the other byte order", [](Bytes* c, uint32_t) { (*c)[0] = '1', (*c)[1] = 'X', (*c)[2] = 'R', (*c)[3] = 'E'; });
    with("magic ERX2", [](Bytes* c, uint32_t) { (*c)[3] = '2'; });
    // Length against size.
    with("payloadLength one more than the payload", [](Bytes* c, uint32_t len) { putLe32(c, 4, len + 1); });
    with("payloadLength one less than the payload", [](Bytes* c, uint32_t len) { putLe32(c, 4, len - 1); });
    with("payloadLength 0", [](Bytes* c, uint32_t) { putLe32(c, 4, 0); });
    with("payloadLength with a high byte set", [](Bytes* c, uint32_t len) { putLe32(c, 4, len | 0x01000000u); });
    with("one byte more than the header says", [](Bytes* c, uint32_t) { c->push_back(0); });
    with("one byte less than the header says", [](Bytes* c, uint32_t) { c->pop_back(); });
    // CRC.
    with("CRC one off", [](Bytes* c, uint32_t) { (*c)[8] ^= 0x01; });
    with("CRC high bit", [](Bytes* c, uint32_t) { (*c)[11] ^= 0x80; });
    with("CRC zero", [](Bytes* c, uint32_t) { putLe32(c, 8, 0); });
    with("payload swapped with its neighbour", [](Bytes* c, uint32_t) { std::swap((*c)[12], (*c)[13]); });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(opens(c.container));
    }
}

TEST(ContainerReader, SizeIsComparedInSixtyFourBits) {
    // A size 2^32 larger than the real one must not pass as the 32-bit length.
    const Bytes good = makeContainer(bytesOf("abcde"));
    GuardedBytes guarded(good);
    ASSERT_NE(guarded.data(), nullptr);
    EXPECT_FALSE(opens(guarded.data(), good.size() + 0x100000000ull));
}

TEST(ContainerReader, AnySingleFlippedBitIsRefused) {
    struct Sample {
        size_t pageSize;
        size_t payloadBitStep;  // 1: every bit of the payload
    };
    // Every header bit always; every payload bit of the small pages; a spread over the large one.
    const Sample samples[] = {{1, 1}, {9, 1}, {1000, 1}, {1700000, 1700000 * 8 / 61 + 1}};
    for (const Sample& sample : samples) {
        SCOPED_TRACE(testing::Message() << "page of " << sample.pageSize << " bytes");
        GuardedBytes container(makeContainer(randomBytes(sample.pageSize, (unsigned)sample.pageSize)));
        ASSERT_TRUE(opens(container));
        unsigned char* bytes = container.data();
        std::vector<size_t> bits;
        for (size_t bit = 0; bit < 12 * 8; bit++) bits.push_back(bit);
        for (size_t bit = 12 * 8; bit < container.size() * 8; bit += sample.payloadBitStep) bits.push_back(bit);
        bits.push_back(container.size() * 8 - 1);  // the very last bit
        for (size_t bit : bits) {
            bytes[bit / 8] ^= (unsigned char)(1u << (bit % 8));
            EXPECT_FALSE(opens(container)) << "bit " << bit % 8 << " of byte " << bit / 8;
            bytes[bit / 8] ^= (unsigned char)(1u << (bit % 8));
        }
        EXPECT_TRUE(opens(container)) << "the container was not restored after the flips";
    }
}

//--- packer and reader together

TEST(ContainerRoundTrip, PackThenOpenGivesThePageBack) {
    for (size_t size : {0u, 1u, 7u, 8u, 9u, 1700000u}) {
        SCOPED_TRACE(testing::Message() << "page of " << size << " bytes");
        const Bytes page = randomBytes(size, 17 + (unsigned)size);
        Bytes packed(12 + size + 1, 0xCC);
        packContainer(page.data(), (uint32_t)size, packed.data());
        EXPECT_EQ(packed.back(), 0xCC) << "the packer wrote past 12 + n bytes";
        packed.pop_back();
        // The packer writes the container the test builds on its own, byte for byte.
        ASSERT_TRUE(packed == makeContainer(page)) << "packed container differs from the expected layout";

        GuardedBytes guarded(packed);
        ASSERT_NE(guarded.data(), nullptr);
        unsigned char* opened = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(openContainer(guarded.data(), guarded.size(), &opened, &length));
        ASSERT_EQ(length, size);
        EXPECT_TRUE(Bytes(opened, opened + length) == page) << "the page came back different";
        EXPECT_EQ(opened[length], 0) << "the page is followed by one NUL";
        free(opened);
    }
}
