#include "launcher/primitives.h"

#include <gtest/gtest.h>

TEST(JoinWide, ExactFitSucceeds) {
    wchar_t buffer[6];
    EXPECT_TRUE(joinWide(buffer, 6, L"ab", L"cde"));
    EXPECT_STREQ(buffer, L"abcde");
}
