/*
 * Checks that the built program is in the test binaries' folder.
 */
#include "harness.h"
#include <gtest/gtest.h>
TEST(Placeholder, Runs) { EXPECT_TRUE(pathExists(binPath(L"Schemora.exe"))); }
