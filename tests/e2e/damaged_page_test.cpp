// Copies of Schemora.exe whose page container (RCDATA 101) was replaced: every damaged container
// ends the run with the damage message and status 1, before the data folder exists but after the
// association was brought up to date; sound containers run on to the browser.
#include "launcher_support.h"

#include "page/container.h"

#include <gtest/gtest.h>

namespace {

const WORD PAGE_CONTAINER_ID = 101;
const char* const DAMAGE_MESSAGE = "Schemora.exe è danneggiato: scaricalo di nuovo.";

const std::string& realContainer() {
    static const std::string container = readRcDataOf(binPath(L"Schemora.exe"), PAGE_CONTAINER_ID);
    return container;
}

std::string littleEndian32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++) bytes[i] = (char)(value >> (8 * i));
    return bytes;
}

uint32_t readLittleEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) value = (value << 8) | (unsigned char)bytes[at + i];
    return value;
}

std::string withByteXored(std::string bytes, size_t at, unsigned char mask) {
    bytes[at] = (char)(bytes[at] ^ mask);
    return bytes;
}

// What a copy of the executable holds as RCDATA 101: present or not, and its bytes.
struct ResourceState {
    bool present = false;
    std::string bytes;
};

ResourceState pageResourceOf(const std::wstring& exe) {
    ResourceState state;
    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return state;
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(PAGE_CONTAINER_ID), RT_RCDATA);
    state.present = found != nullptr;
    if (found != nullptr) {
        HGLOBAL loaded = LoadResource(image, found);
        const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
        if (data != nullptr) state.bytes.assign(data, SizeofResource(image, found));
    }
    FreeLibrary(image);
    return state;
}

// Makes <run>\Schemora.exe, a copy of the build's program with RCDATA 101 replaced (removed when
// `container` is null, present with 0 bytes when it is empty), and checks what the copy holds.
void makeCopy(const RunFolders& run, const std::string* container, std::wstring* exe) {
    *exe = run / L"Schemora.exe";
    std::wstring source = binPath(L"Schemora.exe");
    if (container == nullptr) {
        ASSERT_TRUE(copyWithoutRcData(source, *exe, PAGE_CONTAINER_ID));
    } else if (container->empty()) {
        ASSERT_TRUE(copyWithEmptyRcData(source, *exe, PAGE_CONTAINER_ID));
    } else {
        ASSERT_TRUE(copyWithRcData(source, *exe, PAGE_CONTAINER_ID, container));
    }
    ResourceState state = pageResourceOf(*exe);
    if (container == nullptr) {
        ASSERT_FALSE(state.present) << "the copy still has RCDATA 101";
    } else {
        ASSERT_TRUE(state.present) << "the copy lost RCDATA 101";
        ASSERT_EQ(state.bytes.size(), container->size());
        ASSERT_TRUE(state.bytes == *container);
    }
}

struct DamagedContainer {
    const char* name;
    bool removed;  // no RCDATA 101 at all
    std::string (*make)(const std::string& real);
};

void PrintTo(const DamagedContainer& damage, std::ostream* out) {
    *out << damage.name;
}

const DamagedContainer DAMAGED_CONTAINERS[] = {
    {"ResourceMissing", true, nullptr},
    {"ResourceEmpty", false, [](const std::string&) { return std::string(); }},
    {"ElevenBytes", false, [](const std::string& real) { return real.substr(0, 11); }},
    {"MagicInLowerCase", false, [](const std::string& real) { return "erx1" + real.substr(4); }},
    {"MagicInReversedByteOrder", false, [](const std::string& real) { return "1XRE" + real.substr(4); }},
    {"MagicLastLetterChanged", false, [](const std::string& real) { return "ERX2" + real.substr(4); }},
    {"OneByteLongerThanItsLength", false, [](const std::string& real) { return real + '\0'; }},
    {"OneByteShorterThanItsLength", false, [](const std::string& real) { return real.substr(0, real.size() - 1); }},
    {"HeaderWithoutPayload", false, [](const std::string& real) { return real.substr(0, 12); }},
    {"FirstPayloadBitFlipped", false, [](const std::string& real) { return withByteXored(real, 12, 0x01); }},
    {"MiddlePayloadBitFlipped", false,
     [](const std::string& real) { return withByteXored(real, 12 + (real.size() - 12) / 2, 0x10); }},
    {"LastPayloadBitFlipped", false, [](const std::string& real) { return withByteXored(real, real.size() - 1, 0x80); }},
    {"StoredCrcBitFlipped", false, [](const std::string& real) { return withByteXored(real, 8, 0x01); }},
    {"EmptyPageWithNonZeroCrc", false,
     [](const std::string&) { return "ERX1" + littleEndian32(0) + littleEndian32(1); }},
};

class DamagedPage : public ::testing::TestWithParam<DamagedContainer> {};

TEST_P(DamagedPage, IsReportedAfterTheAssociationAndBeforeTheDataFolder) {
    const DamagedContainer& damage = GetParam();
    ASSERT_GT(realContainer().size(), 12u) << "cannot read RCDATA 101 of the build's Schemora.exe";
    RunFolders run;
    std::string container = damage.removed ? std::string() : damage.make(realContainer());
    std::wstring exe;
    makeCopy(run, damage.removed ? nullptr : &container, &exe);
    if (HasFatalFailure()) return;
    EdgeDouble edgeDouble;
    std::wstring edge = edgeDouble.install(run.programFiles());

    RunResult result = runProgram(exe, L"", run.env());
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    expectOneBox(result, DAMAGE_MESSAGE);
    EXPECT_EQ(result.exitCode, 1u);

    // Nothing reached the disk: neither data folder candidate was created, no browser started.
    EXPECT_FALSE(pathExists(run.dataFolder()));
    EXPECT_FALSE(pathExists(run.temp() + L"\\Schemora"));
    EXPECT_TRUE(browserLogLines(edge).empty());

    // The association had already been brought up to date for this copy.
    std::wstring command;
    EXPECT_TRUE(readRegString(HKEY_CURRENT_USER, L"Software\\Classes\\Schemora.Schema\\shell\\open\\command",
                              nullptr, &command));
    EXPECT_EQ(utf8(command), utf8(L"\"" + exe + L"\" \"%1\""));
}

INSTANTIATE_TEST_SUITE_P(, DamagedPage, ::testing::ValuesIn(DAMAGED_CONTAINERS),
                         [](const ::testing::TestParamInfo<DamagedContainer>& info) {
                             return std::string(info.param.name);
                         });

// Sound containers in a copy: the run goes on to the browser, which gets exactly the page.
struct SoundContainer {
    const char* name;
    std::string container;
    std::string page;
};

void PrintTo(const SoundContainer& sound, std::ostream* out) {
    *out << sound.name;
}

std::string packed(const std::string& page) {
    std::string container(CONTAINER_HEADER_SIZE + page.size(), '\0');
    packContainer((const unsigned char*)page.data(), (uint32_t)page.size(), (unsigned char*)&container[0]);
    return container;
}

std::vector<SoundContainer> soundContainers() {
    // Seventeen bytes: two whole keystream words and one byte of a third.
    const std::string smallPage = "<p>Perché no?</p>";
    return {
        {"EmptyPage", "ERX1" + littleEndian32(0) + littleEndian32(0), std::string()},
        {"SeventeenBytePage", packed(smallPage), smallPage},
    };
}

class PageContainer : public ::testing::TestWithParam<SoundContainer> {};

// Runs a copy that carries `container` through to the browser double and reads the page that
// the fallback exported.
static void exportPageOf(const std::string& container, std::string* exported) {
    RunFolders run;
    std::wstring exe;
    makeCopy(run, &container, &exe);
    if (::testing::Test::HasFatalFailure()) return;
    EdgeDouble edgeDouble;
    std::wstring edge = edgeDouble.install(run.programFiles());

    RunResult result = runProgram(exe, L"", run.env());
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.boxes.empty()) << describeBoxes(result);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(browserLogLines(edge).size(), 1u);
    ASSERT_TRUE(readFile(run.dataFolder() + L"\\Schemora.html", exported));
}

TEST_P(PageContainer, IsUnpackedAndExportedByTheFallback) {
    const SoundContainer& sound = GetParam();
    std::string exported;
    exportPageOf(sound.container, &exported);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exported, sound.page);
}

INSTANTIATE_TEST_SUITE_P(, PageContainer, ::testing::ValuesIn(soundContainers()),
                         [](const ::testing::TestParamInfo<SoundContainer>& info) {
                             return std::string(info.param.name);
                         });

// The build's own container, put back into a copy, gives a page of exactly its stated length:
// the copying itself damages nothing.
TEST(PageContainerCopy, BuildContainerSurvivesTheCopy) {
    const std::string& real = realContainer();
    ASSERT_GT(real.size(), 12u);
    ASSERT_EQ(real.substr(0, 4), "ERX1");
    ASSERT_EQ(readLittleEndian32(real, 4), real.size() - 12);
    std::string exported;
    exportPageOf(real, &exported);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exported.size(), real.size() - 12);
    EXPECT_NE(exported, real.substr(12)) << "the page was exported still scrambled";
}

}  // namespace
