#pragma once
// Helpers for in-process tests of Win32 code: the process's own environment, files held open by
// another handle, paths longer than MAX_PATH, and the few facts where Wine differs from Windows.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

//--- platform facts
bool runningUnderWine();
// Wine maps the read-only attribute onto Unix mode bits, which root ignores: writing a read-only
// file then succeeds. On Windows it never does.
bool readOnlyIgnoredByWineAsRoot();
std::wstring ownExePath();

//--- the process's own environment
// Remembers the variables (value or absence) and puts them back when the object goes.
class SavedEnvironment {
public:
    SavedEnvironment(std::initializer_list<const wchar_t*> names);
    ~SavedEnvironment();
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    struct Saved {
        std::wstring name;
        bool present;
        std::wstring value;
    };
    std::vector<Saved> saved_;
};
void setEnv(const wchar_t* name, const std::wstring& value);
void unsetEnv(const wchar_t* name);

//--- another handle on a file, open for the object's lifetime
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD access, DWORD share);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The same, held by another process (a suspended child that runs no code), for the object's lifetime.
class FileHeldByAnotherProcess {
public:
    FileHeldByAnotherProcess(const std::wstring& path, DWORD access, DWORD share);
    ~FileHeldByAnotherProcess();
    FileHeldByAnotherProcess(const FileHeldByAnotherProcess&) = delete;
    FileHeldByAnotherProcess& operator=(const FileHeldByAnotherProcess&) = delete;
    bool held() const { return held_; }

private:
    PROCESS_INFORMATION holder_ = {};
    bool held_ = false;
};

//--- a file-size limit (Wine only)
// Sets the soft file-size limit of the running processes whose command line holds `marker` (a
// child started suspended, say) to `bytes`: a write past it then succeeds with fewer bytes
// written, as on a full disk, in them and in the processes they start. Wine's processes are Unix
// processes; limit-file-size.sh does it with prlimit, and checks that they ignore SIGXFSZ (the
// test wrapper does), so that the short write does not end them. "" when done, else why not.
std::string limitFileSize(const std::wstring& marker, uint64_t bytes);

//--- long paths
// `base` followed by "\ddd..." components (at most 100 characters each) to exactly `length`
// characters; `length` must exceed base's length by at least 2.
std::wstring pathOfLength(const std::wstring& base, size_t length);
// Creates every missing folder of a full path through its "\\?\" form, which has no MAX_PATH limit.
bool makeLongDirs(const std::wstring& path);
// Removes a tree through "\\?\" paths, so that trees deeper than MAX_PATH go too.
void removeLongTree(const std::wstring& path);
// Whether this process reaches an existing folder longer than MAX_PATH by its plain path (always
// under Wine; on Windows only when long paths are enabled for the process).
bool plainLongPathWorks(const std::wstring& existingLongFolder);

// Whether HKCU or HKLM App Paths registers `exeName` at an existing file (one pair of quotes
// removed, as the program reads it): such a browser would be found before a test's double.
bool appPathsNamesExistingFile(HKEY root, const std::wstring& exeName);
