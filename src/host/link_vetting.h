#pragma once
// Prefixes that come from the engine or the page, and the links the host is willing to hand to
// the system. Pure: no Windows header.
#include <stdint.h>

// Accepted link beginnings are "https://", "http://" and "mailto:".
const uint64_t LONGEST_LINK = 4000;  // code units, terminator not counted

// Whether text begins with prefix, folding only 'A' to 'Z' onto 'a' to 'z'.
bool startsWithFolded(const wchar_t* text, const wchar_t* prefix);
// Whether a link may be opened by the system: a web or mail link of at most LONGEST_LINK code
// units, whose count it gives.
bool isOpenableLink(const wchar_t* link, uint64_t* count);
