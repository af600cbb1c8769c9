#pragma once
#include <stdint.h>

struct EmbeddedPage;
struct DataFolder;
struct HandoffScript;

// 1: the user closed the host window and no fallback was requested; 0: the fallback is needed.
int runBrowserHost(const wchar_t* loaderPath, const EmbeddedPage* page, const HandoffScript* script,
                   const DataFolder* folder);
