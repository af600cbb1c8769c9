// The journal file, the malloc spy and the registry of everything handed out to the host.
#include "journal.h"

#include "host/webview2.h"

#include <objbase.h>
#include <objidl.h>
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <vector>

namespace {

// Kept on the heap and never freed: the summary is written from DLL_PROCESS_DETACH, when the
// library's own static objects may already be gone.
struct JournalState {
    // Guards the containers and counters below as well as the writes to the file.
    CRITICAL_SECTION lock;
    bool started = false;
    // Stays invalid when no journal is named or it can't be opened; writeLine then drops its lines
    // and the rest runs as usual.
    HANDLE file = INVALID_HANDLE_VALUE;
    // Set before the file is opened and kept even if that fails; writeBodyFile builds its file
    // names from it.
    std::wstring path;
    // Plain pointers, added by the Tracked constructor and not taken out again, so an object must
    // outlive journalSummary.
    std::vector<Tracked*> objects;
    std::map<std::string, int> countByKind;
    // Handed out and not freed yet: the text, and the number of the hand-out for the order.
    std::map<void*, std::pair<uint64_t, std::string>> strings;
    uint64_t handedOut = 0;
};

// The lambda runs once and C++ makes other threads wait for it, so nobody gets the state before
// its lock is initialised.
JournalState& state() {
    static JournalState* s = [] {
        JournalState* created = new JournalState();
        InitializeCriticalSection(&created->lock);
        return created;
    }();
    return *s;
}

// Sees every CoTaskMemFree of the process; the strings the runtime handed out are forgotten
// when they come by.
class FreeWatcher final : public IMallocSpy {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *out = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The watcher has static storage and is never deleted, so both counts are constants that don't
    // reach zero.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T cbRequest) override { return cbRequest; }
    void* STDMETHODCALLTYPE PostAlloc(void* pActual) override { return pActual; }
    // COM calls this before the block is freed. If the address were forgotten only afterwards, the
    // entry erased could be that of a new string placed at the same address.
    void* STDMETHODCALLTYPE PreFree(void* pRequest, BOOL) override {
        forget(pRequest);
        return pRequest;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    // A reallocated string counts as freed: its old address is dropped here and PostRealloc
    // doesn't register the new one.
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* pRequest, SIZE_T cbRequest, void** ppNewRequest, BOOL) override {
        forget(pRequest);
        *ppNewRequest = pRequest;
        return cbRequest;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* pActual, BOOL) override { return pActual; }
    void* STDMETHODCALLTYPE PreGetSize(void* pRequest, BOOL) override { return pRequest; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T cbActual, BOOL) override { return cbActual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* pRequest, BOOL) override { return pRequest; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int fActual) override { return fActual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    // Receives pointers from all over the process, not just handed-out strings; erasing an address
    // that isn't in the map does nothing.
    static void forget(void* pointer) {
        if (pointer == nullptr) return;
        JournalState& s = state();
        EnterCriticalSection(&s.lock);
        s.strings.erase(pointer);
        LeaveCriticalSection(&s.lock);
    }
};

FreeWatcher freeWatcher;

// Takes no lock itself, so that journal can wrap one line and journalSummary a whole run of lines
// in a single entry.
void writeLine(const std::string& line) {
    JournalState& s = state();
    if (s.file == INVALID_HANDLE_VALUE) return;
    // The line break goes out in the same WriteFile as the text. With a file opened for appending,
    // a line of another process then can't land between the two.
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(s.file, text.data(), (DWORD)text.size(), &written, nullptr);
}

// Converts in two passes, the first only to measure. The length is explicit, so embedded nulls
// survive and no terminator is counted. Length 0 returns early because the API treats it as an
// error; a failed conversion also gives an empty string.
std::string wideToUtf8(const wchar_t* text, int length) {
    if (length == 0) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    return result;
}

}  // namespace

//--- the journal file

void startJournal() {
    JournalState& s = state();
    if (s.started) return;
    s.started = true;
    wchar_t path[4096];
    DWORD length = GetEnvironmentVariableW(L"SCHEMORA_STANDIN_JOURNAL", path, 4096);
    // The call gives 0 for an unset variable and the needed size, terminator included, when the
    // buffer is too small. Hence 4095 characters still fit, while 4096 or more means that path was
    // not filled and no journal is opened.
    if (length > 0 && length < 4096) {
        s.path.assign(path, length);
        // Appended to, so that every process of a test run writes into the same journal.
        s.file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    writeLine("process " + std::to_string(GetCurrentProcessId()));
    // Registered before the first string is handed out; the host has initialised COM by now.
    HRESULT spy = CoRegisterMallocSpy(&freeWatcher);
    // If registering failed, forget is never called and every string handed out shows up as
    // unfreed in the summary; this line tells the two cases apart.
    writeLine("malloc-spy -> " + hexResult(spy));
}

// Locks for one line only: lines of different threads don't mix, but another thread's line may
// come between two calls.
void journal(const std::string& line) {
    JournalState& s = state();
    EnterCriticalSection(&s.lock);
    writeLine(line);
    LeaveCriticalSection(&s.lock);
}

std::string writeBodyFile(const std::string& bytes) {
    JournalState& s = state();
    if (s.path.empty()) return "none";
    for (int n = 1;; ++n) {
        std::wstring path = s.path + L".body" + std::to_wstring(n);
        // CREATE_NEW tests and creates in one step, so two processes that share the journal can't
        // both take the same number.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a name already taken leads to the next number. Any other error, such as a
            // folder that can't be written to, ends the search at once, and so does number 100000.
            if (GetLastError() == ERROR_FILE_EXISTS && n < 100000) continue;
            return "unwritten";
        }
        DWORD written = 0;
        // An empty body skips the write and leaves written at 0, which equals its size, so it
        // still yields a file and its path.
        BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
        CloseHandle(file);
        return ok && written == bytes.size() ? utf8Of(path.c_str()) : "unwritten";
    }
}

void journalClock(const char* what) {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER start, at;
    // Joined by halves because a FILETIME need not be aligned for 64-bit access.
    start.LowPart = created.dwLowDateTime;
    start.HighPart = created.dwHighDateTime;
    at.LowPart = now.dwLowDateTime;
    at.HighPart = now.dwHighDateTime;
    char line[96];
    // FILETIME counts in steps of 100 ns, so 10000 steps are a millisecond: a difference of
    // 15000000 becomes 1500.000.
    snprintf(line, sizeof line, "clock %s %.3f", what, (double)(at.QuadPart - start.QuadPart) / 10000.0);
    journal(line);
}

// Lines go through writeLine under one entry of the lock, so that no other thread's line splits
// the summary. When the process is ending it only tries the lock and carries on without it, as
// waiting could then last forever.
void journalSummary(bool processEnding) {
    JournalState& s = state();
    // At the end of the process a thread that held the lock may be gone without leaving it.
    bool locked = processEnding ? TryEnterCriticalSection(&s.lock) != FALSE : (EnterCriticalSection(&s.lock), true);
    // 0 means that the host gave back all its references, a positive number that it still holds
    // some, a negative one that it released too often.
    for (Tracked* object : s.objects)
        writeLine("refs " + object->name() + " " + std::to_string(object->hostReferences()));
    // The strings are keyed by address, so they are sorted again by hand-out number: the second
    // string comes second even if it lies at a lower address.
    std::map<uint64_t, std::string> unfreed;
    for (const auto& string : s.strings)
        unfreed[string.second.first] = "unfreed " + hexPointer(string.first) + " " + quoted(string.second.second);
    for (const auto& line : unfreed)
        writeLine(line.second);
    writeLine("end");
    if (locked) LeaveCriticalSection(&s.lock);
}

//--- text

std::string utf8Of(const wchar_t* text) {
    // Measured with wcslen, so the text ends at its first null character, unlike in handOutString,
    // which passes the full length.
    return text == nullptr ? std::string() : wideToUtf8(text, (int)wcslen(text));
}

std::wstring wideOf(const std::string& text) {
    if (text.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring result(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &result[0], size);
    return result;
}

// Escapes line breaks and control characters so that an entry stays on one line, and quotes and
// backslashes so that the end of the text is unambiguous.
std::string quoted(const std::string& utf8Text) {
    std::string result = "\"";
    for (char c : utf8Text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters. As unsigned, 0xC3 is 195 and goes through unchanged.
        unsigned char code = (unsigned char)c;
        if (c == '"')
            result += "\\\"";
        else if (c == '\\')
            result += "\\\\";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\t')
            result += "\\t";
        else if (code < 0x20 || code == 0x7f) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", code);
            result += escape;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// A null pointer gives null without quotation marks, which keeps it apart from an empty text,
// written as "".
std::string quoted(const wchar_t* text) {
    return text == nullptr ? std::string("null") : quoted(utf8Of(text));
}

std::string hexResult(HRESULT result) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lx", (unsigned long)result);
    return text;
}

std::string hexPointer(const void* pointer) {
    char text[32];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)(uintptr_t)pointer);
    return text;
}

std::string rectText(const RECT& rect) {
    return "{" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + "}";
}

// An interface outside the table is still journaled, with its GUID in braces in place of a name.
std::string iidName(REFIID iid) {
    struct Named {
        const IID* iid;
        const char* name;
    };
    static const Named NAMES[] = {
        {&IID_IUnknown, "IUnknown"},
        {&IID_ICoreWebView2Environment, "ICoreWebView2Environment"},
        {&IID_ICoreWebView2EnvironmentOptions, "ICoreWebView2EnvironmentOptions"},
        {&IID_ICoreWebView2Controller, "ICoreWebView2Controller"},
        {&IID_ICoreWebView2, "ICoreWebView2"},
        {&IID_ICoreWebView2Settings, "ICoreWebView2Settings"},
        {&IID_ICoreWebView2Settings2, "ICoreWebView2Settings2"},
        {&IID_ICoreWebView2Settings3, "ICoreWebView2Settings3"},
        {&IID_ICoreWebView2Settings4, "ICoreWebView2Settings4"},
        {&IID_ICoreWebView2Settings5, "ICoreWebView2Settings5"},
        {&IID_ICoreWebView2Settings6, "ICoreWebView2Settings6"},
        {&IID_ICoreWebView2WebResourceRequestedEventArgs, "ICoreWebView2WebResourceRequestedEventArgs"},
        {&IID_ICoreWebView2WebResourceRequest, "ICoreWebView2WebResourceRequest"},
        {&IID_ICoreWebView2WebResourceResponse, "ICoreWebView2WebResourceResponse"},
        {&IID_ICoreWebView2NavigationStartingEventArgs, "ICoreWebView2NavigationStartingEventArgs"},
        {&IID_ICoreWebView2NavigationCompletedEventArgs, "ICoreWebView2NavigationCompletedEventArgs"},
        {&IID_ICoreWebView2NewWindowRequestedEventArgs, "ICoreWebView2NewWindowRequestedEventArgs"},
        {&IID_ICoreWebView2ProcessFailedEventArgs, "ICoreWebView2ProcessFailedEventArgs"},
        {&IID_ICoreWebView2WebMessageReceivedEventArgs, "ICoreWebView2WebMessageReceivedEventArgs"},
        {&IID_ICoreWebView2PermissionRequestedEventArgs, "ICoreWebView2PermissionRequestedEventArgs"},
    };
    for (const Named& named : NAMES)
        if (IsEqualIID(iid, *named.iid)) return named.name;
    // Zeroed, so a failed conversion reads as empty text. A GUID in braces takes 38 characters and
    // a terminator.
    wchar_t text[64] = {};
    StringFromGUID2(iid, text, 64);
    return utf8Of(text);
}

//--- strings

LPWSTR handOutString(const std::wstring& text) {
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // Nothing is recorded for a failed allocation; giveString turns the null into E_OUTOFMEMORY.
    if (copy == nullptr) return nullptr;
    memcpy(copy, text.c_str(), bytes);
    JournalState& s = state();
    EnterCriticalSection(&s.lock);
    // Recorded before the host gets the pointer, so its free can't come first. The text is a copy
    // of the journal's own, because the host may change or free the memory it was given.
    s.strings[copy] = std::make_pair(++s.handedOut, wideToUtf8(text.data(), (int)text.size()));
    LeaveCriticalSection(&s.lock);
    return copy;
}

//--- objects

Tracked::Tracked(const char* kind) {
    JournalState& s = state();
    EnterCriticalSection(&s.lock);
    // Numbers run per kind from 1, as in response#1, response#2. Counting under the lock keeps two
    // threads from getting the same name.
    name_ = std::string(kind) + "#" + std::to_string(++s.countByKind[kind]);
    s.objects.push_back(this);
    LeaveCriticalSection(&s.lock);
}

// The true count is journaled, but the host never sees a negative one: going from -2 to -1 returns
// 0.
ULONG Tracked::addReference() {
    long count = ++references_;
    journal("call " + name_ + " AddRef -> " + std::to_string(count));
    return (ULONG)(count > 0 ? count : 0);
}

// Reaching 0 deletes nothing. One release too many brings the count to -1, which is journaled with
// the extra mark while the host gets 0.
ULONG Tracked::releaseReference() {
    long count = --references_;
    journal("call " + name_ + " Release -> " + std::to_string(count) + (count < 0 ? " released-too-often" : ""));
    return (ULONG)(count > 0 ? count : 0);
}

HRESULT Tracked::answerQuery(REFIID iid, bool answered, void* self, void** out) {
    HRESULT result = E_NOINTERFACE;
    if (out == nullptr) {
        result = E_POINTER;
    } else if (answered) {
        *out = self;
        // Counted directly and not through addReference, so that the query makes one journal line
        // and no AddRef line of its own.
        ++references_;
        result = S_OK;
    } else {
        *out = nullptr;
    }
    return journalCall(*this, "QueryInterface", iidName(iid), result,
                       result == S_OK ? "refs=" + std::to_string(references_) : std::string());
}

HRESULT Tracked::unexpected(int slot, const char* method) {
    return journalCall(*this, method, "(unexpected, slot " + std::to_string(slot) + ")", E_NOTIMPL);
}

// Returns the result it was given, so a method can journal and return in one statement. Empty
// arguments or out leave no stray space in the line.
HRESULT journalCall(const Tracked& object,
                    const char* method,
                    const std::string& arguments,
                    HRESULT result,
                    const std::string& out) {
    std::string line = "call " + object.name() + " " + method;
    if (!arguments.empty()) line += " " + arguments;
    line += " -> " + hexResult(result);
    if (!out.empty()) line += " " + out;
    journal(line);
    return result;
}
