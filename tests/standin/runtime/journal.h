#pragma once
// The stand-in runtime's journal: one UTF-8 line per entry, written through at once, plus the
// reference counts of the objects and the strings it handed out (see engine.cpp for the format).
#include <windows.h>

#include <string>

//--- the journal file
// Opens the file named by SCHEMORA_STANDIN_JOURNAL (once per process; none when it is unset) and
// registers the malloc spy that sees which handed-out strings are freed.
void startJournal();
void journal(const std::string& line);
// "clock <what> <ms>": milliseconds since the process was created, for the benchmark.
void journalClock(const char* what);
// Writes a response body to "<journal>.body<N>", the first N not taken; gives the file's path.
std::string writeBodyFile(const std::string& bytes);
// "refs ..." for every object, "unfreed ..." for every string not freed yet, then "end".
void journalSummary(bool processEnding);

//--- text for journal lines
std::string utf8Of(const wchar_t* text);  // "" for null
std::wstring wideOf(const std::string& text);
std::string quoted(const std::string& utf8Text);
std::string quoted(const wchar_t* text);  // null for a null pointer
std::string hexResult(HRESULT result);    // 0x80004005
std::string hexPointer(const void* pointer);
std::string rectText(const RECT& rect);  // {l,t,r,b}
std::string iidName(REFIID iid);

//--- strings handed out: CoTaskMemAlloc'd copies, tracked until CoTaskMemFree
LPWSTR handOutString(const std::wstring& text);

//--- objects handed out
// Every object the runtime hands out counts the references the host holds, starting at 0;
// objects live until the process ends so that the count can be reported. No virtual functions
// here: an object's only table is its interface's, with nothing in between its slots.
class Tracked {
public:
    explicit Tracked(const char* kind);
    const std::string& name() const { return name_; }
    long hostReferences() const { return references_; }
    // For out parameters: one reference for the caller, not journaled as a call.
    void referenceForCaller() { ++references_; }

protected:
    ULONG addReference();
    ULONG releaseReference();
    // Journals the answer of a QueryInterface that `answered` decided.
    HRESULT answerQuery(REFIID iid, bool answered, void* self, void** out);
    HRESULT unexpected(int slot, const char* method);

private:
    std::string name_;
    long references_ = 0;
};

// "call <object> <method>[ <arguments>] -> 0x<result>[ <out>]"
HRESULT journalCall(const Tracked& object,
                    const char* method,
                    const std::string& arguments,
                    HRESULT result,
                    const std::string& out = std::string());
