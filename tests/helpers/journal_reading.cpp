/*
 * Tests journal lines against wildcard patterns; matching and inOrder both rest on matches, and a
 * failed inOrder prints the lines through listed.
 */
#include "journal_reading.h"

bool matches(const std::string& pattern, const std::string& line) {
    // On a mismatch only the latest star is retried, taking one more character. With "a*bc" and
    // "abbc", the star first takes nothing, "b" matches and "c" fails against the second "b";
    // resume moves to 2 and "bc" then matches to the end.
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < line.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == line[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& pattern) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (matches(pattern, line)) found.push_back(line);
    return found;
}

::testing::AssertionResult inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    size_t at = 0;
    for (const std::string& pattern : patterns) {
        while (at < lines.size() && !matches(pattern, lines[at]))
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "no line (in order) matches: " << pattern << "\nlines:" << listed(lines);
        // Steps past the matched line, so two patterns cannot be met by the same one.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n    " + line;
    return text;
}
