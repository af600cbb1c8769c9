#pragma once
#include <stdint.h>

struct EmbeddedPage;
struct DataFolder;
struct HandoffScript;

// Runs the embedded host to its end. 0 when the page must go to a browser instead; 1 when the
// window went because the user shut it, with nothing asking for a browser.
int runBrowserHost(const wchar_t* loaderPath, const EmbeddedPage* page, const HandoffScript* script,
                   const DataFolder* folder);
