// libFuzzer target: which links the host hands to the system. The input is the link as UTF-16.
// It is accepted exactly when it begins with "https://", "http://" or "mailto:" in any ASCII
// letter case and has at most 4000 code units, and then its count is its length.
#include "host/link_vetting.h"

#include "fuzz_check.h"
#include "utf16_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring link = utf16Units(data, size);
    const std::wstring folded = foldedAscii(link);
    const bool scheme = folded.rfind(L"https://", 0) == 0 || folded.rfind(L"http://", 0) == 0 ||
                        folded.rfind(L"mailto:", 0) == 0;
    const bool expected = scheme && link.size() <= LONGEST_LINK;
    uint64_t count = 0;
    FUZZ_CHECK(isOpenableLink(link.c_str(), &count) == expected);
    if (expected) FUZZ_CHECK(count == link.size());
    return 0;
}
