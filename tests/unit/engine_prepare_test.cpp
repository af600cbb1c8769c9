// The engine's preparation in process, with the build's own loader and its stand-in runtime named
// through the environment: a user-data folder that does not fit ends the host before its window.
#include "host/engine.h"
#include "host/host_state.h"
#include "host/virtual_site.h"
#include "page/page.h"
#include "workspace/datafolder.h"

#include "harness.h"
#include "system_support.h"

#include <gtest/gtest.h>

namespace {

unsigned char PAGE_BYTES[] = "<title>Schemora</title>";

class EnginePreparation : public ::testing::Test {
protected:
    void SetUp() override { setEnv(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", standinRuntimeFolder()); }

    bool prepareWith(const std::wstring& dataFolder) {
        DataFolder folder = {};
        dataFolder.copy(folder.path, dataFolder.size());
        EmbeddedPage page = {PAGE_BYTES, (uint32_t)(sizeof PAGE_BYTES - 1)};
        return prepareEngine(buildPath(L"loader\\WebView2Loader.dll").c_str(), &page, nullptr, &folder);
    }

    SavedEnvironment saved_{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"};
};

TEST_F(EnginePreparation, FixesTheUserDataFolderAndTheStartUrl) {
    ASSERT_TRUE(prepareWith(L"C:\\dati\\Schemora"));
    EXPECT_STREQ(hostEngine.userDataFolder, L"C:\\dati\\Schemora\\WebView2");
    EXPECT_NE(hostEngine.createEnvironment, nullptr);
    EXPECT_STREQ(virtualSite.startUrl, VIRTUAL_ORIGIN L"index.html");
}

// "\WebView2" has nine characters: a data folder of 2038 fits the 2048 with the terminator, one
// of 2039 does not.
TEST_F(EnginePreparation, UserDataFolderThatDoesNotFitEndsTheHost) {
    EXPECT_TRUE(prepareWith(L"C:\\" + std::wstring(USER_DATA_FOLDER_CAPACITY - 1 - 9 - 3, L'd')));
    EXPECT_FALSE(prepareWith(L"C:\\" + std::wstring(USER_DATA_FOLDER_CAPACITY - 9 - 3, L'd')));
}

TEST_F(EnginePreparation, NoRuntimeEndsTheHost) {
    unsetEnv(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    EXPECT_FALSE(prepareWith(L"C:\\dati\\Schemora")) << "no runtime is registered in the test prefix";
}

TEST_F(EnginePreparation, LoaderThatCannotBeLoadedEndsTheHost) {
    DataFolder folder = {};
    EmbeddedPage page = {PAGE_BYTES, (uint32_t)(sizeof PAGE_BYTES - 1)};
    EXPECT_FALSE(prepareEngine(L"C:\\non-esiste\\WebView2Loader.dll", &page, nullptr, &folder));
}

}  // namespace
