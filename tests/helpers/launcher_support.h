#pragma once
// Helpers for the end-to-end tests of the launcher: a run's own folders, a browser double
// installed as Microsoft Edge, message box checks, and small decoders for what a run leaves.
#include "fallback_support.h"
#include "harness.h"
#include "system_support.h"

#include <memory>
#include <string>
#include <vector>

// The folders of one run, all inside a fresh scratch folder: the base of the data folder
// ("local"), the temporary folder ("temp") and the program-files folder ("pf", empty).
class RunFolders {
public:
    RunFolders();
    const ScratchDir& scratch() const { return scratch_; }
    std::wstring operator/(const std::wstring& name) const { return scratch_ / name; }
    const std::wstring& localAppData() const { return localAppData_; }
    const std::wstring& temp() const { return temp_; }
    const std::wstring& programFiles() const { return programFiles_; }
    std::wstring dataFolder() const { return localAppData_ + L"\\Schemora"; }
    ChildEnv env() const { return isolatedEnv(localAppData_, temp_, programFiles_); }

private:
    ScratchDir scratch_;
    std::wstring localAppData_;
    std::wstring temp_;
    std::wstring programFiles_;
};

// Microsoft Edge as the program finds it: browser-double.exe copied to
// <programFiles>\Microsoft\Edge\Application\msedge.exe and registered there under HKCU's App
// Paths, which the program searches first, so that the double is found even where a real Edge
// is registered under HKLM. The registration is put back when the object goes. Each start of the
// double appends its command line to path + ".log".
class EdgeDouble {
public:
    EdgeDouble() = default;
    ~EdgeDouble();
    EdgeDouble(const EdgeDouble&) = delete;
    EdgeDouble& operator=(const EdgeDouble&) = delete;
    // Returns the double's path, empty on failure.
    std::wstring install(const std::wstring& programFiles);

private:
    std::unique_ptr<SavedDefaultValue> saved_;
};

// Waits until no process runs from `exe` any more, then returns the lines of its log (line ends
// removed). A process that was started before the call has written its line when this returns.
std::vector<std::string> browserLogLines(const std::wstring& exe, DWORD timeoutMs = 15000);

// Every box a run shows: caption "Schemora", OK only, the error icon.
void expectWellFormedBox(const MessageBoxSeen& box);
// Exactly one box, well formed, with this text (UTF-8).
void expectOneBox(const RunResult& run, const std::string& text);
// The texts of all boxes, for failure messages.
std::string describeBoxes(const RunResult& run);

// The files in a folder whose names match a wildcard pattern (names only).
std::vector<std::wstring> filesMatching(const std::wstring& folder, const std::wstring& pattern);

// RFC 4648 base64 with padding; false on any character outside the alphabet or a bad length.
bool decodeBase64(const std::string& text, std::string* bytes);

// One registry value as stored.
struct RegValue {
    DWORD type = REG_NONE;
    std::string data;  // the raw bytes
};
// All values of a key under HKEY_CURRENT_USER, by name ("" for the default value); false when
// the key cannot be opened.
bool readRegValues(const std::wstring& key, std::vector<std::pair<std::wstring, RegValue>>* values);
// The raw bytes of a REG_SZ text with its terminating NUL.
std::string regSzBytes(const std::wstring& text);

// A copy of an executable without the RCDATA resource `id`, or with it present but 0 bytes long.
// (UpdateResourceW cannot do either under Wine 8: it keeps an existing resource that is given no
// data, and refuses an empty one.) The first rebuilds the resource section without the resource;
// the second sets the size in the resource's data entry to 0.
bool copyWithoutRcData(const std::wstring& source, const std::wstring& destination, WORD id);
bool copyWithEmptyRcData(const std::wstring& source, const std::wstring& destination, WORD id);

