#pragma once

// Layout marker of the registered association; a different value makes the refresh rewrite all.
#define ASSOCIATION_VERSION L"1.3.0"

// Brings the per-user ".er" association up to date; writes only when a compared value differs.
void refreshFileAssociation();
void writeUserRegistryValue(const wchar_t* keyPath, const wchar_t* valueName, bool isText, const wchar_t* text);
