// libFuzzer target: prefix matching with ASCII-only folding. The input is two UTF-16 strings, the
// text and the prefix, split at the first NUL unit. The result must be what comparing both sides
// lowered in 'A'..'Z' only gives, whatever units they hold (accented, full-width, surrogates).
#include "host/link_vetting.h"

#include "fuzz_check.h"
#include "utf16_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = utf16Units(data, size);
    const size_t used = (text.size() + 1) * 2;
    const std::wstring prefix = used < size ? utf16Units(data + used, size - used) : std::wstring();

    const std::wstring foldedText = foldedAscii(text), foldedPrefix = foldedAscii(prefix);
    const bool expected = foldedText.compare(0, foldedPrefix.size(), foldedPrefix) == 0 &&
                          foldedText.size() >= foldedPrefix.size();
    FUZZ_CHECK(startsWithFolded(text.c_str(), prefix.c_str()) == expected);
    FUZZ_CHECK(startsWithFolded(text.c_str(), text.c_str()));
    FUZZ_CHECK(startsWithFolded(text.c_str(), L""));
    return 0;
}
