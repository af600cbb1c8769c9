#pragma once
#include <stdint.h>

struct EmbeddedPage;
struct DataFolder;
struct HandoffScript;

const uint32_t FILE_URL_CAPACITY = 6144;
const uint32_t PAGE_PATH_UTF8_CAPACITY = 6144;
const uint32_t BROWSER_PATH_CAPACITY = 2048;
const uint32_t BROWSER_COMMAND_CAPACITY = 8192;

// Shows the page in an installed browser: 0 when a browser or the shell took it, 1 after a
// message. The script may be null.
int openInExternalBrowser(const EmbeddedPage* page, const HandoffScript* script, const DataFolder* folder);

[[nodiscard]] bool buildFileUrl(const wchar_t* path, wchar_t* url);
[[nodiscard]] bool findAppPathsExe(const wchar_t* exeName, wchar_t* path);
[[nodiscard]] bool findExeUnderEnvFolder(const wchar_t* variable, const wchar_t* relativePath, wchar_t* path);

// The pure half of buildFileUrl: percent-encodes a NUL-terminated UTF-8 path into url.
[[nodiscard]] bool encodeFileUrl(const unsigned char* utf8Path, wchar_t* url);
