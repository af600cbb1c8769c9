#pragma once
// Test helpers: scratch folders, files, registry, and running a program of the build as a child
// process with its own environment while reading and dismissing its message boxes.
#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

//--- paths of the build
std::wstring testBinDir();                       // the folder of the running test executable
std::wstring binPath(const std::wstring& name);  // a file beside it
std::wstring buildPath(const std::wstring& relative);      // ..\<relative>: the build folder
std::wstring standinLoaderPath(const std::wstring& name);  // ..\standin\<name>
// ..\standin-runtime: a fixed-version runtime folder holding the stand-in runtime at
// EBWebView\x64\EmbeddedBrowserWebView.dll (see tests/standin/runtime/engine.cpp)
std::wstring standinRuntimeFolder();

//--- scratch folders: made fresh, removed with everything inside when the object goes
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& hint = L"t");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

//--- files
bool writeFile(const std::wstring& path, const std::string& bytes);
bool readFile(const std::wstring& path, std::string* bytes);
std::string readFileOr(const std::wstring& path, const std::string& fallback = std::string());
std::vector<std::string> linesOf(const std::string& text);  // split at '\n'; no empty last line
bool pathExists(const std::wstring& path);
bool isDirectoryPath(const std::wstring& path);
bool makeDirs(const std::wstring& path);
void removeTree(const std::wstring& path);
uint64_t lastWriteTime(const std::wstring& path);      // 0 when it cannot be read
bool setLastWriteTime(const std::wstring& path, uint64_t fileTime);
uint64_t fileTimeNow();
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& utf8Text);

//--- resources: a copy of an executable with one RCDATA resource replaced (to remove one or
// make it empty, see launcher_support.h: Wine's resource update cannot do either)
bool copyWithRcData(const std::wstring& source, const std::wstring& destination, WORD id, const std::string* bytes);
std::string readRcDataOf(const std::wstring& module, WORD id);
// "\" + the data folder's entry for the loader that `exe` carries + "\WebView2Loader.dll".
std::wstring loaderRelativePath(const std::wstring& exe);

//--- images: an executable or DLL of the build, mapped without running its code
std::vector<std::string> importedLibraries(const std::wstring& path);  // lower case; empty when unmappable
// The functions imported by name from one library (its name in any case).
std::vector<std::string> importedFunctions(const std::wstring& path, const std::string& library);
std::vector<std::string> exportedNames(const std::wstring& path);
void expectOnlySystemLibraries(const std::wstring& path);  // a test failure for any other import

//--- registry (view: 0 for the process's own, else KEY_WOW64_32KEY or KEY_WOW64_64KEY)
bool readRegString(HKEY root, const std::wstring& key, const wchar_t* value, std::wstring* data, REGSAM view = 0);
uint64_t regKeyWriteTime(HKEY root, const std::wstring& key);  // 0 when the key is missing
bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view = 0);
bool writeRegString(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& data,
                    REGSAM view = 0);
void deleteRegValue(HKEY root, const std::wstring& key, const wchar_t* value, REGSAM view = 0);
void deleteRegTree(HKEY root, const std::wstring& key, REGSAM view = 0);

//--- running a program
struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    bool okButtonOnly = false;
    bool iconKnown = false;  // the probe hook reported the icon
    bool errorIcon = false;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::vector<MessageBoxSeen> boxes;
};

// Environment changes for the child: a name mapped to a value sets it, to nullptr-like
// "remove" (see unsetVar) removes it; everything else is inherited.
struct ChildEnv {
    std::map<std::wstring, std::wstring> set;
    std::vector<std::wstring> remove;
    ChildEnv& with(const std::wstring& name, const std::wstring& value) { set[name] = value; return *this; }
    ChildEnv& without(const std::wstring& name) { remove.push_back(name); return *this; }
};

// Reads each message box that a process shows, once, and presses its OK button.
class MessageBoxWatcher {
public:
    void poll(DWORD processId, std::vector<MessageBoxSeen>* boxes);

private:
    std::set<HWND> answered_;
};

// Starts exe with the quoted path and the argument text as its command line, in env, with the
// given creation flags; the caller closes the handles.
bool startChild(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env, DWORD flags,
                PROCESS_INFORMATION* process);

// A command line made of the quoted program path and the given argument text (passed as it is).
// With `beforeStart`, the child is created suspended and runs only once beforeStart(context) returns.
RunResult runProgram(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env,
                     DWORD timeoutMs = 60000, void (*beforeStart)(void* context) = nullptr, void* context = nullptr);
// The same, calling `poll` with the child's process id every 20 ms while it runs.
RunResult runProgramPolling(const std::wstring& exe, const std::wstring& argumentText, const ChildEnv& env,
                            DWORD timeoutMs, const std::function<void(DWORD processId)>& poll);
std::wstring quoteArg(const std::wstring& argument);

// An environment for a Schemora run whose data folder base is `localAppData`, whose temporary
// folder is `temp`, and where no browser is found unless the test puts one under `programFiles`.
ChildEnv isolatedEnv(const std::wstring& localAppData, const std::wstring& temp, const std::wstring& programFiles);
