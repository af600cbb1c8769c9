// The built executable itself: a 64-bit GUI program that needs no runtime DLL beside it.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Mapped as an image but not run, so the headers and the import table are at their RVAs.
class SchemoraImage : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = LoadLibraryExW(binPath(L"Schemora.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(image_, nullptr) << "error " << GetLastError();
        const BYTE* base = (const BYTE*)image_;
        const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
        ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
        nt_ = (const IMAGE_NT_HEADERS64*)(base + dos->e_lfanew);
        ASSERT_EQ(nt_->Signature, IMAGE_NT_SIGNATURE);
    }
    void TearDown() override {
        if (image_ != nullptr) FreeLibrary(image_);
    }

    HMODULE image_ = nullptr;
    const IMAGE_NT_HEADERS64* nt_ = nullptr;
};

TEST_F(SchemoraImage, IsA64BitWindowsGuiProgram) {
    EXPECT_EQ(nt_->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt_->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(nt_->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(nt_->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

// Only system libraries: the C++ runtime, libgcc and winpthread are linked in. And how libraries
// are looked for later: the program narrows the search to the system folder before it loads one
// of its own, and loads them only with flags that say where to look (no plain LoadLibrary).
TEST_F(SchemoraImage, ImportsOnlySystemLibraries) {
    expectOnlySystemLibraries(binPath(L"Schemora.exe"));
    std::vector<std::string> kernel = importedFunctions(binPath(L"Schemora.exe"), "kernel32.dll");
    ASSERT_FALSE(kernel.empty());
    auto imports = [&](const char* name) { return std::find(kernel.begin(), kernel.end(), name) != kernel.end(); };
    EXPECT_TRUE(imports("SetDefaultDllDirectories"));
    EXPECT_TRUE(imports("LoadLibraryExW"));
    EXPECT_FALSE(imports("LoadLibraryW"));
    EXPECT_FALSE(imports("LoadLibraryA"));
}

}  // namespace
