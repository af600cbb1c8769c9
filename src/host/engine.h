#pragma once
// Bringing the engine up: once per process before any window exists, then at every engine start.
struct EmbeddedPage;
struct HandoffScript;
struct DataFolder;

// Loads the loader, checks that a runtime is installed, fixes the user-data folder and the
// virtual site. False: the host ends before its window, and the fallback follows.
[[nodiscard]] bool prepareEngine(const wchar_t* loaderPath, const EmbeddedPage* page, const HandoffScript* script,
                                 const DataFolder* folder);
// Arms the load watchdog and asks for an environment; the completion handlers carry the chain
// on. False when the request failed at once.
[[nodiscard]] bool startEngine();
