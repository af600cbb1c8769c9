// The executable's own resources and the whole-file primitives, on real files.
#include "launcher/primitives.h"

#include "harness.h"
#include "system_support.h"

#include <gtest/gtest.h>

#include <algorithm>

// resource-blob.bin beside this source file, which resources.rc embeds as RCDATA 102. The
// compiler may have been given a Unix path; Wine reaches it through drive Z:.
static std::wstring resourceBlobSource() {
    std::wstring source = wide(__FILE__);
    // This must come first: the test for a leading separator and the search for the last one look
    // only for backslashes.
    std::replace(source.begin(), source.end(), L'/', L'\\');
    if (!source.empty() && source[0] == L'\\') source = L"Z:" + source;
    return source.substr(0, source.find_last_of(L'\\')) + L"\\resource-blob.bin";
}

// The explicit size keeps zero bytes, at which a string built from the pointer alone would end.
static std::string bytesAt(const unsigned char* bytes, uint32_t size) {
    return std::string((const char*)bytes, size);
}

// The pointer leads into the string's own buffer, so the string must outlive its use unchanged;
// the callers pass named strings, not temporaries.
static const unsigned char* asBytes(const std::string& text) {
    return (const unsigned char*)text.data();
}

//--- loadRcData

TEST(LoadRcData, GivesThePresentResourceInPlace) {
    // The expected bytes are read from disk at run time, so the blob must still be the one that
    // was embedded when the test was built.
    std::string expected;
    ASSERT_TRUE(readFile(resourceBlobSource(), &expected)) << utf8(resourceBlobSource());
    // An empty blob would turn this into the empty-resource case, where loadRcData gives null.
    ASSERT_FALSE(expected.empty());

    uint32_t size = 0;
    const unsigned char* first = loadRcData(102, &size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bytesAt(first, size), expected);
    // A second call must give the same address, which a fresh copy for each call would not.
    uint32_t again = 0;
    EXPECT_EQ(loadRcData(102, &again), first);
    EXPECT_EQ(again, size);
}

TEST(LoadRcData, EmptyResourceCountsAsMissing) {
    // Not 0 to begin with, so that the resource's own size of 0 shows.
    uint32_t size = 777;
    // The null result is the same as for an absent resource; only the size, overwritten with 0
    // here, tells the two apart.
    EXPECT_EQ(loadRcData(103, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(LoadRcData, AbsentResourceLeavesTheSizeAsSet) {
    // Starting from 0 cannot show whether the size was written, so the second half repeats the
    // call from 777.
    uint32_t size = 0;
    EXPECT_EQ(loadRcData(4321, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // A value the caller chose stays too: nothing is written for a resource that is not there.
    size = 777;
    EXPECT_EQ(loadRcData(4321, &size), nullptr);
    EXPECT_EQ(size, 777u);
}

//--- fileHasContent

TEST(FileHasContent, TrueOnlyForExactlyTheseBytes) {
    ScratchDir dir(L"content");
    const std::string content = "contenuto di prova";
    const uint32_t count = (uint32_t)content.size();
    std::string changed = content;
    // Index 7 is the second 't' of "contenuto"; flipping 0x20 makes it 'T' (0x74 to 0x54). The
    // length stays the same, so only a comparison of the bytes can tell this file apart.
    changed[7] ^= 0x20;
    ASSERT_TRUE(writeFile(dir / L"same", content));
    ASSERT_TRUE(writeFile(dir / L"changed", changed));
    // The longer file begins with all the wanted bytes and the shorter one is a prefix of them, so
    // comparing only the common part would accept both.
    ASSERT_TRUE(writeFile(dir / L"longer", content + "!"));
    ASSERT_TRUE(writeFile(dir / L"shorter", content.substr(0, count - 1)));
    ASSERT_TRUE(makeDirs(dir / L"folder"));

    EXPECT_TRUE(fileHasContent((dir / L"same").c_str(), asBytes(content), count));
    EXPECT_FALSE(fileHasContent((dir / L"missing").c_str(), asBytes(content), count));
    EXPECT_FALSE(fileHasContent((dir / L"folder").c_str(), asBytes(content), count));
    EXPECT_FALSE(fileHasContent((dir / L"changed").c_str(), asBytes(content), count)) << "one byte differs";
    EXPECT_FALSE(fileHasContent((dir / L"longer").c_str(), asBytes(content), count));
    EXPECT_FALSE(fileHasContent((dir / L"shorter").c_str(), asBytes(content), count));
}

TEST(FileHasContent, EmptyFileMatchesACountOfZero) {
    ScratchDir dir(L"content");
    ASSERT_TRUE(writeFile(dir / L"empty", ""));
    // This byte equals the whole content of "one" below, so that file can be refused only for its
    // length.
    const unsigned char unused = 'x';
    EXPECT_TRUE(fileHasContent((dir / L"empty").c_str(), &unused, 0));
    ASSERT_TRUE(writeFile(dir / L"one", "x"));
    EXPECT_FALSE(fileHasContent((dir / L"one").c_str(), &unused, 0));
}

TEST(FileHasContent, FalseWhileAnotherHandleDeniesSharing) {
    ScratchDir dir(L"content");
    const std::string content = "bloccato";
    ASSERT_TRUE(writeFile(dir / L"held", content));
    {
        // A share mode of 0 refuses every other open of the file. The inner block ends before the
        // last check, which then succeeds on the same bytes and shows that the sharing caused the
        // failure.
        HeldFile other(dir / L"held", GENERIC_READ, 0);
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(fileHasContent((dir / L"held").c_str(), asBytes(content), (uint32_t)content.size()));
    }
    EXPECT_TRUE(fileHasContent((dir / L"held").c_str(), asBytes(content), (uint32_t)content.size()));
}

TEST(FileHasContent, NeverChangesTheFile) {
    ScratchDir dir(L"content");
    const std::string content = "da non toccare";
    ASSERT_TRUE(writeFile(dir / L"file", content));
    // File times count units of 100 nanoseconds, 10000000 to the second, so a day is 864000000000
    // units; the ull suffix keeps the product in 64 bits. With a time this old, a write during the
    // test shows as a clear change.
    const uint64_t old = fileTimeNow() - 24ull * 3600 * 10000000;  // a day ago
    ASSERT_TRUE(setLastWriteTime(dir / L"file", old));
    const std::string other = "altro contenuto";

    // Both outcomes, a mismatch and a match, are run before the time and the content are checked.
    EXPECT_FALSE(fileHasContent((dir / L"file").c_str(), asBytes(other), (uint32_t)other.size()));
    EXPECT_TRUE(fileHasContent((dir / L"file").c_str(), asBytes(content), (uint32_t)content.size()));
    EXPECT_EQ(lastWriteTime(dir / L"file"), old);
    EXPECT_EQ(readFileOr(dir / L"file"), content);
}

//--- writeWholeFile

TEST(WriteWholeFile, CreatesOrReplacesTheWholeFile) {
    ScratchDir dir(L"write");
    const std::string content = "nuovo";
    EXPECT_TRUE(writeWholeFile((dir / L"new").c_str(), asBytes(content), (uint32_t)content.size()));
    EXPECT_EQ(readFileOr(dir / L"new", "<unreadable>"), content);

    // The old text is longer than the new one, so overwriting from the start without truncating
    // would leave its end behind.
    ASSERT_TRUE(writeFile(dir / L"longer", "un contenuto precedente molto piu' lungo"));
    EXPECT_TRUE(writeWholeFile((dir / L"longer").c_str(), asBytes(content), (uint32_t)content.size()));
    EXPECT_EQ(readFileOr(dir / L"longer", "<unreadable>"), content) << "no tail of the old content stays";
}

TEST(WriteWholeFile, CountOfZeroLeavesAnEmptyFile) {
    ScratchDir dir(L"write");
    ASSERT_TRUE(writeFile(dir / L"file", "contenuto"));
    const unsigned char unused = 'x';
    EXPECT_TRUE(writeWholeFile((dir / L"file").c_str(), &unused, 0));
    // The fallback text differs from the expected empty string, so a file that cannot be read
    // fails here instead of passing as empty.
    EXPECT_EQ(readFileOr(dir / L"file", "<unreadable>"), "");
    EXPECT_TRUE(writeWholeFile((dir / L"created").c_str(), &unused, 0));
    EXPECT_TRUE(pathExists(dir / L"created"));
    EXPECT_EQ(readFileOr(dir / L"created", "<unreadable>"), "");
}

TEST(WriteWholeFile, FailsOnAFolder) {
    ScratchDir dir(L"write");
    ASSERT_TRUE(makeDirs(dir / L"folder"));
    const std::string content = "x";
    // The path names an existing folder, which must neither be written nor be replaced by a file.
    EXPECT_FALSE(writeWholeFile((dir / L"folder").c_str(), asBytes(content), 1));
    EXPECT_TRUE(isDirectoryPath(dir / L"folder"));
}

TEST(WriteWholeFile, FailsWhileAnotherHandleDeniesWriteSharing) {
    ScratchDir dir(L"write");
    ASSERT_TRUE(writeFile(dir / L"held", "prima"));
    const std::string content = "dopo";
    {
        // This handle lets others read but not write. The open for writing must fail before it can
        // truncate anything, which is why "prima" is still there afterwards.
        HeldFile other(dir / L"held", GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(writeWholeFile((dir / L"held").c_str(), asBytes(content), (uint32_t)content.size()));
    }
    EXPECT_EQ(readFileOr(dir / L"held"), "prima");
}

// Kept from being written in a way that holds as root too (another process holds the file
// without sharing), and by the read-only attribute, which Wine run as root ignores.
enum class KeptFromWriting { HeldByAnotherProcess, ReadOnly };

// GoogleTest finds this overload through the argument's type and uses it to show the parameter in
// its messages.
void PrintTo(KeptFromWriting kind, std::ostream* out) {
    *out << (kind == KeptFromWriting::ReadOnly ? "ReadOnly" : "HeldByAnotherProcess");
}

class WriteWholeFileKept : public ::testing::TestWithParam<KeptFromWriting> {};

// The same promise is checked for both obstacles: the write reports failure and the old content
// survives.
TEST_P(WriteWholeFileKept, FailsAndLeavesTheFile) {
    ScratchDir dir(L"write");
    std::wstring path = dir / L"kept";
    ASSERT_TRUE(writeFile(path, "prima"));
    const std::string content = "dopo";
    if (GetParam() == KeptFromWriting::HeldByAnotherProcess) {
        // The holder lives only in this branch, because its share mode of 0 would also refuse the
        // read at the end of the test.
        FileHeldByAnotherProcess holder(path, GENERIC_READ, 0);
        ASSERT_TRUE(holder.held());
        EXPECT_FALSE(writeWholeFile(path.c_str(), asBytes(content), (uint32_t)content.size()));
    } else {
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        // GTEST_SKIP returns from the test, so neither the write nor the final check of the
        // content runs in that case.
        if (readOnlyIgnoredByWineAsRoot()) {
            GTEST_SKIP() << "Wine running as root writes read-only files (root ignores the Unix mode bits)";
        }
        EXPECT_FALSE(writeWholeFile(path.c_str(), asBytes(content), (uint32_t)content.size()));
    }
    EXPECT_EQ(readFileOr(path), "prima");
}

// The empty first argument leaves the suite's name without a prefix.
INSTANTIATE_TEST_SUITE_P(, WriteWholeFileKept,
                         ::testing::Values(KeptFromWriting::HeldByAnotherProcess, KeptFromWriting::ReadOnly),
                         [](const ::testing::TestParamInfo<KeptFromWriting>& row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each must be unique within the suite.
                             return std::string(row.param == KeptFromWriting::ReadOnly ? "ReadOnly"
                                                                                       : "HeldByAnotherProcess");
                         });
