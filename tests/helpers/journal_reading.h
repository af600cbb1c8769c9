#pragma once
// Reading line journals, such as the stand-in runtime's (tests/standin/runtime/engine.cpp):
// lines matched against patterns in which * stands for any run of characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

bool matches(const std::string& pattern, const std::string& line);  // the whole line
std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& pattern);
// Every pattern matches a line, each after the line the one before it matched.
::testing::AssertionResult inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns);
std::string listed(const std::vector<std::string>& lines);  // one indented line each, for messages
