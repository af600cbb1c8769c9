// schemora-bench: the start-up costs that have a bound, measured against plain work on the same
// bytes. It prints figures and does not judge the build: the exit status is 0 unless a step
// could not be run at all.
//
//   schemora-bench.exe                        the whole table
//   schemora-bench.exe --handoff-child PATH   (internal) builds PATH's hand-off script once in
//                                             this fresh process and prints its memory figures
//
// Measures, each the median of repeated runs:
//   page unpack   openContainer + free of a 1,700,000-byte page, against a memcpy of the same
//                 bytes into a fresh malloc (goal within 2.5x where the CRC-32 runs in SIMD
//                 lanes), and against 15 ms; once on each CRC-32 path this processor runs
//   hand-off      buildHandoffScript of a 16 MiB file, end to end, against reading the file
//                 (CreateFileW + one ReadFile into a fresh malloc) plus a memcpy of as many bytes
//                 as the script has; goal within 2x
//   hand-off peak the private bytes (PeakPagefileUsage) that one buildHandoffScript adds to a
//                 fresh process, against the file's size plus the script's; goal within 1.2x
//   start-up      Schemora.exe from its start to its end in the fallback, which starts a browser
//                 double, against an empty program that loads the same system DLLs and starts the
//                 same double with the same command line; goal within 1.05x. The double is found
//                 through HKCU's App Paths entry for msedge.exe, set for the run and put back after;
//                 the data folder lies in a scratch LOCALAPPDATA. Like any run of the program, it
//                 registers .er for this user to the Schemora.exe beside the benchmark.
//   page answer   the host's answer to the engine's request for the page: a fresh memory stream
//                 holding a copy of it, and a response object; against a memcpy; goal within 2x
//   where the start goes   the start-up's steps, each timed in a fresh process of the benchmark
//                 that runs them with the program's own functions and resources (its page
//                 container and loader, RCDATA 101 and 102 of the benchmark too), once towards
//                 the fallback and once towards the host, beside what Wine takes before and after
//                 any code of ours (an empty program's creation to its entry point, and its
//                 whole run)
//
//   schemora-bench.exe --steps-child fallback|host    (internal) runs the steps once and prints
//                                                     "<step> <ms>" lines
//   schemora-bench.exe --compare-host OTHER.exe [RUNS] the host's start of Schemora.exe and of
//                                                     another build, in turns (before and after)
#include "fallback/fallback.h"
#include "host/engine.h"
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/virtual_site.h"
#include "host/window.h"
#include "page/container.h"
#include "page/page.h"
#include "shell/association.h"
#include "workspace/datafolder.h"
#include "workspace/handoff.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

static const uint32_t PAGE_SIZE_BYTES = 1700000;
static const double PAGE_GOAL_MS = 15.0;
static const double PAGE_COPY_GOAL = 2.5;  // for the paths with SIMD lanes
static const uint64_t HANDOFF_FILE_SIZE = HANDOFF_MAX_FILE_SIZE;
static const double HANDOFF_TIME_GOAL = 2.0;
static const double HANDOFF_MEMORY_GOAL = 1.2;
static const int TIMED_RUNS = 21;
static const int CHILD_RUNS = 15;
static const DWORD CHILD_TIMEOUT_MS = 60000;
static const double STARTUP_GOAL = 1.05;

//--- clock and statistics

static double clockMs() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keeps the copies from being optimised away.
static volatile unsigned char sink;

//--- watchdog: a failing buildHandoffScript shows a modal box that nobody would press

static struct {
    HANDLE thread;
    volatile LONG64 deadline;  // GetTickCount64 value; 0 = disarmed
    const char* volatile step;
} watchdog;

static DWORD WINAPI watchdogThread(void*) {
    for (;;) {
        Sleep(200);
        LONG64 deadline = watchdog.deadline;
        if (deadline != 0 && (LONG64)GetTickCount64() > deadline) {
            fprintf(stderr, "schemora-bench: \"%s\" did not finish in time (a message box may be waiting); giving up\n",
                    watchdog.step);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

static void armWatchdog(const char* step, DWORD seconds) {
    if (watchdog.thread == nullptr) watchdog.thread = CreateThread(nullptr, 0, watchdogThread, nullptr, 0, nullptr);
    watchdog.step = step;
    watchdog.deadline = (LONG64)(GetTickCount64() + (ULONGLONG)seconds * 1000);
}

static void disarmWatchdog() {
    watchdog.deadline = 0;
}

//--- pseudo-random bytes (splitmix64), the same on every run

static void fillPseudoRandom(unsigned char* bytes, uint64_t count, uint64_t seed) {
    uint64_t state = seed;
    for (uint64_t i = 0; i < count; i += 8) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (uint64_t b = 0; b < 8 && i + b < count; b++)
            bytes[i + b] = (unsigned char)(z >> (8 * b));
    }
}

//--- results table

struct Row {
    std::string measure;
    double value;
    std::string bound;
    double boundValue;
    const char* unit;
    double goal;       // the ratio must not exceed it; 0 = no goal, the ratio is for information
    const char* note;  // shown instead of a verdict when there is no goal
};

// Lines printed under the table: how a bound splits up, and what the figures rest on.
static std::vector<std::string> notes;

static void addNote(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    notes.push_back(line);
}

static void printTable(const std::vector<Row>& rows) {
    printf("\n%-34s %12s  %-30s %12s %8s %7s  %s\n", "measure", "median", "bound", "bound value", "ratio", "goal",
           "verdict");
    printf("%s\n", std::string(124, '-').c_str());
    for (const Row& row : rows) {
        double ratio = row.boundValue > 0 ? row.value / row.boundValue : 0;
        char median[32], bound[32], goal[16];
        snprintf(median, sizeof median, "%.2f %s", row.value, row.unit);
        snprintf(bound, sizeof bound, "%.2f %s", row.boundValue, row.unit);
        if (row.goal > 0) {
            snprintf(goal, sizeof goal, "<= %g", row.goal);
        } else {
            snprintf(goal, sizeof goal, "-");
        }
        const char* verdict = row.goal > 0          ? (ratio <= row.goal ? "within the goal" : "OVER the goal")
                              : row.note != nullptr ? row.note
                                                    : "(for information)";
        printf("%-34s %12s  %-30s %12s %8.3f %7s  %s\n", row.measure.c_str(), median, row.bound.c_str(), bound, ratio,
               goal, verdict);
    }
}

//--- a. page unpack

static bool benchPageUnpack(std::vector<Row>* rows, Crc32Path path) {
    if (!chooseCrc32Path(path)) return false;
    unsigned char* page = (unsigned char*)malloc(PAGE_SIZE_BYTES);
    unsigned char* container = (unsigned char*)malloc(CONTAINER_HEADER_SIZE + PAGE_SIZE_BYTES);
    if (page == nullptr || container == nullptr) {
        fprintf(stderr, "schemora-bench: no memory for the page\n");
        free(page);
        free(container);
        return false;
    }
    fillPseudoRandom(page, PAGE_SIZE_BYTES, 0x5C4E30A1ull);
    packContainer(page, PAGE_SIZE_BYTES, container);
    const uint64_t containerSize = CONTAINER_HEADER_SIZE + PAGE_SIZE_BYTES;

    // Once untimed: the round trip must give the page back, or the figures mean nothing.
    unsigned char* unpacked = nullptr;
    uint32_t length = 0;
    bool ok = openContainer(container, containerSize, &unpacked, &length);
    ok = ok && length == PAGE_SIZE_BYTES && memcmp(unpacked, page, PAGE_SIZE_BYTES) == 0;
    free(unpacked);
    if (!ok) {
        fprintf(stderr, "schemora-bench: the packed page does not unpack to itself\n");
        free(page);
        free(container);
        return false;
    }

    unsigned char* scratch = (unsigned char*)malloc(PAGE_SIZE_BYTES);
    ok = scratch != nullptr;
    std::vector<double> unpackMs, copyMs, keystreamMs, crcMs;
    for (int run = 0; run < TIMED_RUNS && ok; run++) {
        double start = clockMs();
        ok = openContainer(container, containerSize, &unpacked, &length);
        if (ok) {
            sink = unpacked[length / 2];
            free(unpacked);
        }
        unpackMs.push_back(clockMs() - start);

        start = clockMs();
        unsigned char* copy = (unsigned char*)malloc(PAGE_SIZE_BYTES + 1);
        ok = ok && copy != nullptr;
        if (copy != nullptr) {
            memcpy(copy, page, PAGE_SIZE_BYTES);
            copy[PAGE_SIZE_BYTES] = 0;
            sink = copy[PAGE_SIZE_BYTES / 2];
            free(copy);
        }
        copyMs.push_back(clockMs() - start);

        // The two passes of the unpack, each alone, into a buffer that is already there.
        start = clockMs();
        applyKeystream(scratch, container + CONTAINER_HEADER_SIZE, PAGE_SIZE_BYTES);
        sink = scratch[PAGE_SIZE_BYTES / 2];
        keystreamMs.push_back(clockMs() - start);
        start = clockMs();
        sink = (unsigned char)computeCrc32(scratch, PAGE_SIZE_BYTES);
        crcMs.push_back(clockMs() - start);
    }
    free(scratch);
    free(page);
    free(container);
    if (!ok) {
        fprintf(stderr, "schemora-bench: a timed page unpack failed\n");
        return false;
    }
    double unpack = median(unpackMs);
    const bool simd = path == CRC32_SSE2_LANES || path == CRC32_AVX2_LANES;
    const std::string measure = std::string("page unpack, ") + crc32PathName(path);
    rows->push_back({measure, unpack, "memcpy of the same bytes", median(copyMs), "ms", simd ? PAGE_COPY_GOAL : 0,
                     nullptr});
    rows->push_back({measure, unpack, "fixed bound", PAGE_GOAL_MS, "ms", 1.0, nullptr});
    addNote("page unpack, %s: of which keystream %.2f ms and CRC-32 %.2f ms (medians, each pass alone)",
            crc32PathName(path), median(keystreamMs), median(crcMs));
    return true;
}

// The unpack once on each CRC-32 path this processor runs, the program's own (the widest) last;
// the program's choice is put back afterwards.
static bool benchPageUnpackOnEveryPath(std::vector<Row>* rows) {
    const Crc32Path programPath = chosenCrc32Path();
    bool ok = true;
    for (int path = 0; path < CRC32_PATH_COUNT; path++) {
        if (path != programPath && crc32PathAvailable((Crc32Path)path)) ok = benchPageUnpack(rows, (Crc32Path)path) && ok;
    }
    ok = benchPageUnpack(rows, programPath) && ok;
    addNote("page unpack: the program runs the CRC-32 on %s here", crc32PathName(programPath));
    return ok;
}

//--- b. hand-off script time

// The 16 MiB file, in a folder of its own under the temporary folder.
static struct {
    std::wstring folder;
    std::wstring path;
} handoffFile;

static bool makeHandoffFile() {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return false;
    std::wstring base(temp, length);
    if (base.back() != L'\\') base += L'\\';
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        std::wstring folder =
            base + L"schemora-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            handoffFile.folder = folder;
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    if (handoffFile.folder.empty()) return false;
    handoffFile.path = handoffFile.folder + L"\\schema.er";

    unsigned char* bytes = (unsigned char*)malloc((size_t)HANDOFF_FILE_SIZE);
    if (bytes == nullptr) return false;
    fillPseudoRandom(bytes, HANDOFF_FILE_SIZE, 0xE2A11D0Full);
    HANDLE file =
        CreateFileW(handoffFile.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes, (DWORD)HANDOFF_FILE_SIZE, &written, nullptr) &&
              written == HANDOFF_FILE_SIZE;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    free(bytes);
    return ok;
}

static void removeHandoffFile() {
    if (!handoffFile.path.empty()) DeleteFileW(handoffFile.path.c_str());
    if (!handoffFile.folder.empty()) RemoveDirectoryW(handoffFile.folder.c_str());
}

// buildHandoffScript fails (and then shows a modal box) only when the file cannot be opened or
// read, is above 16 MiB, or memory runs out: check the first three here, the watchdog covers the last.
static bool handoffInputIsSound(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    uint64_t size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    return size <= HANDOFF_MAX_FILE_SIZE && path.size() < 2000;
}

// The bound's first half: what reading the file costs by itself.
static unsigned char* readFileOnce(const std::wstring& path, uint64_t* length) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size;
    unsigned char* bytes = nullptr;
    DWORD read = 0;
    if (GetFileSizeEx(file, &size)) {
        bytes = (unsigned char*)malloc((size_t)size.QuadPart + 1);
        if (bytes != nullptr &&
            (!ReadFile(file, bytes, (DWORD)size.QuadPart, &read, nullptr) || read != (DWORD)size.QuadPart)) {
            free(bytes);
            bytes = nullptr;
        }
    }
    CloseHandle(file);
    if (bytes != nullptr) *length = (uint64_t)size.QuadPart;
    return bytes;
}

static bool benchHandoffTime(std::vector<Row>* rows, uint64_t* scriptLength) {
    if (!handoffInputIsSound(handoffFile.path)) {
        fprintf(stderr, "schemora-bench: the 16 MiB test file is not usable\n");
        return false;
    }
    // Once untimed: its script is the source of the bound's copy, so the copy has its real length.
    armWatchdog("buildHandoffScript (16 MiB)", 120);
    HandoffScript reference = {};
    bool ok = buildHandoffScript(handoffFile.path.c_str(), &reference);
    disarmWatchdog();
    const uint64_t expectedLength = 41 + 4 * ((HANDOFF_FILE_SIZE + 2) / 3) + 4 * ((9 + 2) / 3);  // "schema.er"
    if (!ok || reference.length != expectedLength) {
        fprintf(stderr, "schemora-bench: the hand-off script of the 16 MiB file was not built as expected\n");
        if (ok) free(reference.bytes);
        return false;
    }
    *scriptLength = reference.length;

    std::vector<double> scriptMs, readMs, copyMs, boundMs;
    armWatchdog("timed buildHandoffScript runs", 300);
    for (int run = 0; run < TIMED_RUNS && ok; run++) {
        HandoffScript script = {};
        double start = clockMs();
        ok = buildHandoffScript(handoffFile.path.c_str(), &script);
        if (ok) {
            sink = script.bytes[script.length / 2];
            free(script.bytes);
        }
        scriptMs.push_back(clockMs() - start);

        start = clockMs();
        uint64_t fileLength = 0;
        unsigned char* file = readFileOnce(handoffFile.path, &fileLength);
        double afterRead = clockMs();
        unsigned char* copy = (unsigned char*)malloc((size_t)reference.length);
        if (copy != nullptr) {
            memcpy(copy, reference.bytes, (size_t)reference.length);
            sink = copy[reference.length / 2];
        }
        double end = clockMs();
        ok = ok && file != nullptr && fileLength == HANDOFF_FILE_SIZE && copy != nullptr;
        if (file != nullptr) sink = file[fileLength / 2];
        free(file);
        free(copy);
        readMs.push_back(afterRead - start);
        copyMs.push_back(end - afterRead);
        boundMs.push_back(end - start);
    }
    disarmWatchdog();
    free(reference.bytes);
    if (!ok) {
        fprintf(stderr, "schemora-bench: a timed hand-off run failed\n");
        return false;
    }
    char boundName[64];
    snprintf(boundName, sizeof boundName, "read 16 MiB + memcpy %.1f MB", (double)reference.length / 1e6);
    rows->push_back({"hand-off script (16 MiB file)", median(scriptMs), boundName, median(boundMs), "ms",
                     HANDOFF_TIME_GOAL, nullptr});
    addNote(
        "hand-off bound: read %.2f ms + memcpy of %llu bytes %.2f ms (medians); the file is read warm "
        "from the system's cache in both measures",
        median(readMs), (unsigned long long)reference.length, median(copyMs));
    return true;
}

//--- c. hand-off peak memory, in fresh child processes

struct ChildFigures {
    uint64_t baselinePrivate;
    uint64_t peakPrivate;
    uint64_t baselineWorkingSet;
    uint64_t peakWorkingSet;
    uint64_t scriptLength;
};

static int runHandoffChild(const wchar_t* path) {
    if (!handoffInputIsSound(path)) return 4;
    armWatchdog("buildHandoffScript in the child", 60);
    PROCESS_MEMORY_COUNTERS before = {};
    before.cb = sizeof before;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before)) return 4;
    HandoffScript script = {};
    bool ok = buildHandoffScript(path, &script);
    PROCESS_MEMORY_COUNTERS after = {};
    after.cb = sizeof after;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after)) ok = false;
    disarmWatchdog();
    if (!ok) return 4;
    printf("%llu %llu %llu %llu %llu\n", (unsigned long long)before.PagefileUsage,
           (unsigned long long)after.PeakPagefileUsage, (unsigned long long)before.WorkingSetSize,
           (unsigned long long)after.PeakWorkingSetSize, (unsigned long long)script.length);
    fflush(stdout);
    return 0;
}

static bool startChild(const std::wstring& path, ChildFigures* figures) {
    wchar_t self[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\" --handoff-child \"" + path + L"\"";
    std::vector<wchar_t> commandBuffer(command.begin(), command.end());
    commandBuffer.push_back(0);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    BOOL started =
        CreateProcessW(self, commandBuffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    CloseHandle(process.hThread);
    // Its one line fits the pipe's buffer, so waiting first cannot block the child.
    DWORD exitCode = 1;
    if (WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 3);
        WaitForSingleObject(process.hProcess, 5000);
        fprintf(stderr, "schemora-bench: the hand-off child did not finish in time\n");
    } else {
        GetExitCodeProcess(process.hProcess, &exitCode);
    }
    CloseHandle(process.hProcess);
    std::string output;
    char buffer[512];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    CloseHandle(readEnd);
    if (exitCode != 0) return false;
    unsigned long long values[5];
    if (sscanf(output.c_str(), "%llu %llu %llu %llu %llu", &values[0], &values[1], &values[2], &values[3],
               &values[4]) != 5) {
        return false;
    }
    *figures = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

// Wine fills PeakPagefileUsage with the current private bytes at the time of the query, not a
// high-water mark, so there the file's buffer, released before buildHandoffScript returns, never
// shows. Its working-set peak (the kernel's VmHWM) is a real high-water mark, and the hand-off's
// pages are all private, so under Wine that figure stands in for the private bytes.
static bool benchHandoffMemory(std::vector<Row>* rows, uint64_t scriptLength, bool underWine) {
    std::vector<double> privateMb, workingSetMb;
    for (int run = 0; run < CHILD_RUNS; run++) {
        ChildFigures figures = {};
        if (!startChild(handoffFile.path, &figures) || figures.scriptLength != scriptLength) {
            fprintf(stderr, "schemora-bench: the hand-off child failed\n");
            return false;
        }
        privateMb.push_back((double)(figures.peakPrivate - figures.baselinePrivate) / 1e6);
        workingSetMb.push_back((double)(figures.peakWorkingSet - figures.baselineWorkingSet) / 1e6);
    }
    double bound = (double)(HANDOFF_FILE_SIZE + scriptLength) / 1e6;
    rows->push_back({"hand-off peak private bytes", median(privateMb), "file + script", bound, "MB",
                     underWine ? 0 : HANDOFF_MEMORY_GOAL, underWine ? "(no peak under Wine: see below)" : nullptr});
    rows->push_back({"hand-off peak working set", median(workingSetMb), "file + script", bound, "MB",
                     underWine ? HANDOFF_MEMORY_GOAL : 0, nullptr});
    addNote(
        "hand-off peak: growth over the figures of a fresh process taken just before the call; file %llu "
        "bytes + script %llu bytes",
        (unsigned long long)HANDOFF_FILE_SIZE, (unsigned long long)scriptLength);
    if (underWine) {
        addNote(
            "under Wine PeakPagefileUsage is the private bytes at the moment of the query, not a peak, "
            "so the working-set peak carries the goal");
    }
    return true;
}

//--- d. start-up to the fallback, against an empty program that starts the same browser

// A folder beside the benchmark, and files in it.
static std::wstring besideBenchmark(const wchar_t* name) {
    wchar_t self[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return std::wstring();
    std::wstring folder(self, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

static void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

static std::string readWholeFile(const std::wstring& path) {
    uint64_t length = 0;
    unsigned char* bytes = readFileOnce(path, &length);
    std::string text = bytes != nullptr ? std::string((const char*)bytes, (size_t)length) : std::string();
    free(bytes);
    return text;
}

// The lines the double has logged so far, one per start.
static size_t loggedStarts(const std::wstring& log) {
    std::string text = readWholeFile(log);
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

// Runs a program to its end (60 s at the most: a message box nobody will press is ended) and gives
// its exit status and, when asked, the time from CreateProcess to its end.
static bool runAndWait(const std::wstring& exe, const std::wstring& arguments, DWORD* status, double* ms = nullptr) {
    std::wstring command = L"\"" + exe + L"\"" + arguments;
    std::vector<wchar_t> commandBuffer(command.begin(), command.end());
    commandBuffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = clockMs();
    if (!CreateProcessW(exe.c_str(), commandBuffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    bool ended = WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS) == WAIT_OBJECT_0;
    if (ms != nullptr) *ms = clockMs() - start;
    if (!ended) {
        TerminateProcess(process.hProcess, 3);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// Times one program from CreateProcess to its end, then waits (untimed) until the double it
// started has logged its start.
static bool timeStart(const std::wstring& exe, const std::wstring& arguments, const std::wstring& log,
                      double* ms) {
    const size_t before = loggedStarts(log);
    DWORD exitCode = 1;
    if (!runAndWait(exe, arguments, &exitCode, ms)) exitCode = 1;
    for (int i = 0; i < 1000 && loggedStarts(log) == before; i++) Sleep(10);
    return exitCode == 0 && loggedStarts(log) == before + 1;
}

// HKCU's App Paths entry for msedge.exe, pointed at the double for the run and put back after.
static struct {
    bool existed;
    std::wstring previous;
} appPathsEntry;
static const wchar_t* const EDGE_APP_PATHS = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

static bool pointAppPathsAt(const std::wstring& browser) {
    wchar_t previous[2048];
    DWORD size = sizeof previous;
    appPathsEntry.existed =
        RegGetValueW(HKEY_CURRENT_USER, EDGE_APP_PATHS, nullptr, RRF_RT_REG_SZ, nullptr, previous, &size) == ERROR_SUCCESS;
    if (appPathsEntry.existed) appPathsEntry.previous = previous;
    return RegSetKeyValueW(HKEY_CURRENT_USER, EDGE_APP_PATHS, nullptr, REG_SZ, browser.c_str(),
                           (DWORD)((browser.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

static void restoreAppPaths() {
    if (appPathsEntry.existed) {
        const std::wstring& value = appPathsEntry.previous;
        RegSetKeyValueW(HKEY_CURRENT_USER, EDGE_APP_PATHS, nullptr, REG_SZ, value.c_str(),
                        (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteKeyW(HKEY_CURRENT_USER, EDGE_APP_PATHS);
    }
}

// The launcher's steps in this fresh process, each timed, as Schemora.exe takes them on its way to
// the fallback (no runtime: the host gives up in prepareEngine) or to the host (the stand-in
// runtime: prepareEngine succeeds, the host's window is made, the environment asked for and the
// window shown). The association is registered to this benchmark while it runs; the caller puts
// it back.
static int runStepsChild(const wchar_t* towards) {
    const bool host = lstrcmpW(towards, L"host") == 0;
    if (host) SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", besideBenchmark(L"..\\standin-runtime").c_str());
    static EmbeddedPage page;
    static DataFolder folder;
    static wchar_t loaderPath[LOADER_PATH_CAPACITY];
    double t = clockMs();
    auto step = [&](const char* name) {
        double now = clockMs();
        printf("%s %.3f\n", name, now - t);
        t = now;
    };
    refreshFileAssociation();
    step("association");
    if (!unpackPage(&page)) return 1;
    step("unpack");
    if (!prepareDataFolder(&folder)) return 1;
    step("data-folder");
    sweepStaleScripts(&folder);
    step("sweep");
    if (!extractLoader(&folder, loaderPath)) return 1;
    step("loader");
    const bool engine = prepareEngine(loaderPath, &page, nullptr, &folder);
    step("prepare-engine");
    if (engine != host) return 1;
    if (host) {
        // The host's own steps up to its message loop, with its own functions and in its order,
        // and one more in front: the process's first call into the window system, which Wine
        // answers by setting that system up for the process (display driver, display and
        // monitor cache, system parameters, uxtheme and its theme). In the program that cost
        // falls inside CoInitializeEx, the host's first such call; here it is timed on its own,
        // and CoInitializeEx after it.
        GetSystemMetrics(SM_CXSCREEN);
        step("window-system-set-up");
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        step("com");
        HINSTANCE instance = GetModuleHandleW(nullptr);
        if (!registerHostWindowClass(instance)) return 1;
        step("class");
        hostWindow = createHostWindow(instance);
        if (hostWindow == nullptr) return 1;
        step("create");
        showHostWindow(hostWindow);
        step("show");
        // The runtime's library, loaded here first as the loader will load it, so that what
        // loading the stand-in costs (a runtime's own cost) is timed apart from the request.
        const std::wstring runtimeLibrary = besideBenchmark(L"..\\standin-runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        if (LoadLibraryExW(runtimeLibrary.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32) ==
            nullptr) {
            return 1;
        }
        step("runtime-library");
        // The loader finds the runtime again; the stand-in runtime starts its journal, makes its
        // own hidden window and posts the completion, which nothing here takes from the queue.
        if (!startEngine()) return 1;
        step("engine-request");
        DestroyWindow(hostWindow);
    } else {
        if (openInExternalBrowser(&page, nullptr, &folder) != 0) return 1;
        step("fallback");
    }
    fflush(stdout);
    return 0;
}

// Runs the benchmark itself with the arguments and gives what it printed.
static bool runSelf(const std::wstring& arguments, std::string* output) {
    const std::wstring self = besideBenchmark(L"schemora-bench.exe");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + self + L"\" " + arguments;
    std::vector<wchar_t> commandBuffer(command.begin(), command.end());
    commandBuffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessW(self.c_str(), commandBuffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process) != 0;
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) output->append(buffer, read);
    CloseHandle(readEnd);
    bool ended = WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS) == WAIT_OBJECT_0;
    DWORD status = 1;
    if (!ended) TerminateProcess(process.hProcess, 3);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended && status == 0;
}

// An empty program's time from its creation to its entry point: what Wine and the system take
// before any code of the program runs (median of fresh processes).
static double floorEntryMs() {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return 0;
    const std::wstring clock = std::wstring(temp, length) + L"schemora-bench-clock-" + std::to_wstring(GetCurrentProcessId());
    std::vector<double> entryMs;
    for (int run = 0; run < CHILD_RUNS; run++) {
        DWORD status = 1;
        if (runAndWait(besideBenchmark(L"schemora-startup-floor.exe"), L" --clock \"" + clock + L"\"", &status) && status == 0)
            entryMs.push_back(atof(readWholeFile(clock).c_str()) / 1000.0);
    }
    DeleteFileW(clock.c_str());
    return median(entryMs);
}

// The steps' medians over fresh processes, as one note: "name ms, ..." and their sum.
static bool noteSteps(const wchar_t* towards, const char* title, double wholeMs, double entryMs, double floorMs) {
    std::vector<std::string> names;
    std::vector<std::vector<double>> times;
    for (int run = 0; run < CHILD_RUNS; run++) {
        std::string output;
        if (!runSelf(std::wstring(L"--steps-child ") + towards, &output)) {
            fprintf(stderr, "schemora-bench: the start-up's steps (%ls) did not run\n", towards);
            return false;
        }
        size_t at = 0, index = 0;
        while (at < output.size()) {
            size_t end = output.find('\n', at);
            if (end == std::string::npos) end = output.size();
            std::string line = output.substr(at, end - at);
            at = end + 1;
            size_t space = line.find(' ');
            if (space == std::string::npos) continue;
            if (index == names.size()) {
                names.push_back(line.substr(0, space));
                times.emplace_back();
            }
            times[index++].push_back(atof(line.c_str() + space + 1));
        }
    }
    std::string text;
    double sum = 0;
    for (size_t i = 0; i < names.size(); i++) {
        char piece[96];
        const double ms = median(times[i]);
        sum += ms;
        snprintf(piece, sizeof piece, "%s%s %.2f", i ? ", " : "", names[i].c_str(), ms);
        text += piece;
    }
    char floorText[96] = "";
    if (floorMs > 0) snprintf(floorText, sizeof floorText, "; an empty program's whole run %.2f ms", floorMs);
    addNote("%s: %.2f ms in all; the steps in the program's own code and the system calls they make %.2f ms (%s); "
            "before them, Wine's creation of the process to its entry point %.2f ms%s",
            title, wholeMs, sum, text.c_str(), entryMs, floorText);
    return true;
}

static bool runHostStart(const std::wstring& folder, double fallbackMs, std::vector<Row>* rows);

static bool runStartups(const std::wstring& folder, std::vector<Row>* rows) {
    const std::wstring schemora = besideBenchmark(L"Schemora.exe");
    const std::wstring floorProgram = besideBenchmark(L"schemora-startup-floor.exe");
    const std::wstring browser = folder + L"\\msedge.exe";
    const std::wstring log = browser + L".log";
    if (!CopyFileW(besideBenchmark(L"browser-double.exe").c_str(), browser.c_str(), FALSE) ||
        GetFileAttributesW(schemora.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(floorProgram.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "schemora-bench: Schemora.exe, schemora-startup-floor.exe or browser-double.exe is missing\n");
        return false;
    }
    if (!pointAppPathsAt(browser)) {
        fprintf(stderr, "schemora-bench: cannot set the App Paths entry of the browser double\n");
        return false;
    }
    // Once untimed: it writes the data folder, and its logged command line is the floor's.
    double ms = 0;
    bool ok = timeStart(schemora, L"", log, &ms);
    std::string first = readWholeFile(log);
    const size_t app = first.find(" --app=\"");
    ok = ok && app != std::string::npos && first.size() >= app + 10;
    std::wstring url;
    if (ok) {
        const std::string quoted = first.substr(app + 8, first.find('\n') - (app + 8));
        const std::string unquoted = quoted.substr(0, quoted.rfind('"'));
        url.assign(unquoted.begin(), unquoted.end());  // a file URL: ASCII only
    }
    const std::wstring floorArguments = L" \"" + browser + L"\" \"" + url + L"\"";
    ok = ok && timeStart(floorProgram, floorArguments, log, &ms);

    std::vector<double> schemoraMs, floorMs;
    for (int run = 0; run < TIMED_RUNS && ok; run++) {
        ok = timeStart(schemora, L"", log, &ms);
        schemoraMs.push_back(ms);
        ok = ok && timeStart(floorProgram, floorArguments, log, &ms);
        floorMs.push_back(ms);
    }
    if (!ok) {
        restoreAppPaths();
        fprintf(stderr, "schemora-bench: a start did not end with the browser double started once\n");
        return false;
    }
    rows->push_back({"start-up to the fallback", median(schemoraMs), "empty program, same DLLs + double",
                     median(floorMs), "ms", STARTUP_GOAL, nullptr});
    // Where the time goes: the steps in fresh processes, while the double is still in place.
    ok = noteSteps(L"fallback", "where the start to the fallback goes", median(schemoraMs), floorEntryMs(), median(floorMs));
    restoreAppPaths();
    ok = runHostStart(folder, median(schemoraMs), rows) && ok;
    // The steps registered the association to the benchmark: one more start puts it back.
    DWORD status = 0;
    runAndWait(schemora, L"", &status);
    addNote("start-up: from CreateProcess to the end of the process; both start the double with --app=\"%s\"",
            std::string(url.begin(), url.end()).c_str());
    return true;
}

// One start of a host: its creation to the environment's request and to Navigate, by the journal
// of the tests' stand-in runtime, which plays the scenario; the data folder under `local`.
static bool sampleHostStart(const std::wstring& exe, const std::wstring& local, const std::wstring& scenario,
                            const std::wstring& journal, double* requestedMs, double* navigateMs) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    SetEnvironmentVariableW(L"SCHEMORA_STANDIN_SCENARIO", scenario.c_str());
    DeleteFileW(journal.c_str());
    DWORD status = 1;
    if (!runAndWait(exe, L"", &status) || status != 0) return false;
    std::string lines = readWholeFile(journal);
    size_t navigate = lines.find("clock navigate "), requested = lines.find("clock environment-requested ");
    if (navigate == std::string::npos || requested == std::string::npos) return false;
    *navigateMs = atof(lines.c_str() + navigate + 15);
    *requestedMs = atof(lines.c_str() + requested + 28);
    return true;
}

static bool writeText(const std::wstring& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text, (DWORD)strlen(text), &written, nullptr) && written == strlen(text);
    CloseHandle(file);
    return ok;
}

// The host's starts with the stand-in runtime, each timed from the process's creation (medians of
// fresh processes, the first round left out): with the engine answering at once and with a slow
// one, in turns, so that both meet the same machine; beside them the floor program's creation to
// its entry point (what Wine and the system take before any code of ours runs).
struct HostStarts {
    double navigateMs, requestedMs;
};

static const unsigned SLOW_ENGINE_MS = 40;

static bool timeHostStarts(const std::wstring& folder, HostStarts* quick, HostStarts* slow, double* entryMs) {
    const std::wstring schemora = besideBenchmark(L"Schemora.exe");
    const std::wstring floorProgram = besideBenchmark(L"schemora-startup-floor.exe");
    const std::wstring quickScenario = folder + L"\\quick.txt", slowScenario = folder + L"\\slow.txt";
    const std::wstring journal = folder + L"\\journal.txt";
    const std::wstring clock = folder + L"\\clock.txt";
    char slowText[96];
    snprintf(slowText, sizeof slowText, "navigation manual\ndelay-completions %u\nclose\n", SLOW_ENGINE_MS);
    if (!writeText(quickScenario, "navigation manual\nclose\n") || !writeText(slowScenario, slowText)) return false;
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", besideBenchmark(L"..\\standin-runtime").c_str());
    SetEnvironmentVariableW(L"SCHEMORA_STANDIN_JOURNAL", journal.c_str());

    std::vector<double> quickNavigate, quickRequested, slowNavigate, slowRequested, entry;
    bool ok = true;
    for (int run = 0; run <= TIMED_RUNS && ok; run++) {
        double requestedMs = 0, navigateMs = 0, slowRequestedMs = 0, slowNavigateMs = 0;
        ok = sampleHostStart(schemora, folder, quickScenario, journal, &requestedMs, &navigateMs) &&
             sampleHostStart(schemora, folder, slowScenario, journal, &slowRequestedMs, &slowNavigateMs);
        DWORD status = 1;
        ok = ok && runAndWait(floorProgram, L" --clock \"" + clock + L"\"", &status) && status == 0;
        if (ok && run > 0) {
            quickNavigate.push_back(navigateMs);
            quickRequested.push_back(requestedMs);
            slowNavigate.push_back(slowNavigateMs);
            slowRequested.push_back(slowRequestedMs);
            entry.push_back(atof(readWholeFile(clock).c_str()) / 1000.0);
        }
    }
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    SetEnvironmentVariableW(L"SCHEMORA_STANDIN_SCENARIO", nullptr);
    SetEnvironmentVariableW(L"SCHEMORA_STANDIN_JOURNAL", nullptr);
    if (!ok) return false;
    *quick = {median(quickNavigate), median(quickRequested)};
    *slow = {median(slowNavigate), median(slowRequested)};
    *entryMs = median(entry);
    return true;
}

// The host with the engine answering at once: from the process's creation to the host's first
// Navigate, less the floor's creation to its entry point. With the slow engine, as a real one is
// while its browser processes start, Navigate comes later by the engine's own time less the host's
// work that overlaps it (the environment is asked for once the window is on screen).
static bool runHostStart(const std::wstring& folder, double fallbackMs, std::vector<Row>* rows) {
    HostStarts quick = {}, slow = {};
    double entry = 0;
    if (!timeHostStarts(folder, &quick, &slow, &entry)) {
        fprintf(stderr, "schemora-bench: the host with the stand-in runtime did not reach Navigate\n");
        return false;
    }
    rows->push_back({"host: start to Navigate", quick.navigateMs, "start-up to the fallback", fallbackMs, "ms", 0,
                     "(for information)"});
    rows->push_back({"host: own work to Navigate", quick.navigateMs - entry, "fixed bound", 50.0, "ms", 1.0, nullptr});
    noteSteps(L"host", "where the host's start to Navigate goes", quick.navigateMs, entry, 0);
    addNote("host: creation to Navigate %.2f ms (of which %.2f ms until the environment is requested, after the "
            "window is shown), less an empty program's creation to its entry point %.2f ms; the stand-in runtime "
            "answers at once",
            quick.navigateMs, quick.requestedMs, entry);
    addNote("host with an engine whose environment and controller each take %u ms (starts in turns with the ones "
            "above): creation to Navigate %.2f ms, %.2f ms after the environment was requested, %.2f ms later than "
            "with the engine answering at once (the engine's own %u ms, less the host's work that overlaps it)",
            SLOW_ENGINE_MS, slow.navigateMs, slow.navigateMs - slow.requestedMs, slow.navigateMs - quick.navigateMs,
            2 * SLOW_ENGINE_MS);
    return true;
}

// --compare-host OTHER.exe: the host's start of Schemora.exe and of another build of it, in
// turns (which one goes first alternates), so that both meet the same machine: before and after a
// change, on a machine whose speed drifts while it is shared. Each build has its data folder under
// a LOCALAPPDATA of its own; the association goes back and forth, which costs both alike.
struct HostSample {
    std::vector<double> requested, quick, slow;
};

static int compareHostStarts(const wchar_t* other, int runs) {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return 1;
    const std::wstring folder = std::wstring(temp, length) + L"schemora-bench-compare-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring exes[2] = {besideBenchmark(L"Schemora.exe"), other};
    const std::wstring locals[2] = {folder + L"\\a", folder + L"\\b"};
    const std::wstring quick = folder + L"\\quick.txt", slow = folder + L"\\slow.txt";
    const std::wstring journal = folder + L"\\journal.txt", clock = folder + L"\\clock.txt";
    char slowText[96];
    snprintf(slowText, sizeof slowText, "navigation manual\ndelay-completions %u\nclose\n", SLOW_ENGINE_MS);
    if (!CreateDirectoryW(folder.c_str(), nullptr) || !CreateDirectoryW(locals[0].c_str(), nullptr) ||
        !CreateDirectoryW(locals[1].c_str(), nullptr) || !writeText(quick, "navigation manual\nclose\n") ||
        !writeText(slow, slowText) || GetFileAttributesW(other) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "schemora-bench: cannot prepare the comparison (is %ls there?)\n", other);
        return 1;
    }
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", besideBenchmark(L"..\\standin-runtime").c_str());
    SetEnvironmentVariableW(L"SCHEMORA_STANDIN_JOURNAL", journal.c_str());
    HostSample samples[2];
    std::vector<double> entryMs;
    bool ok = true;
    for (int run = 0; run <= runs && ok; run++) {
        for (int turn = 0; turn < 2 && ok; turn++) {
            const int which = (run + turn) % 2;
            double requestedMs = 0, quickMs = 0, slowRequestedMs = 0, slowMs = 0;
            ok = sampleHostStart(exes[which], locals[which], quick, journal, &requestedMs, &quickMs) &&
                 sampleHostStart(exes[which], locals[which], slow, journal, &slowRequestedMs, &slowMs);
            if (ok && run > 0) {
                samples[which].requested.push_back(requestedMs);
                samples[which].quick.push_back(quickMs);
                samples[which].slow.push_back(slowMs);
            }
        }
        DWORD status = 1;
        ok = ok && runAndWait(besideBenchmark(L"schemora-startup-floor.exe"), L" --clock \"" + clock + L"\"", &status) &&
             status == 0;
        if (ok && run > 0) entryMs.push_back(atof(readWholeFile(clock).c_str()) / 1000.0);
    }
    removeTree(folder);
    if (!ok) {
        fprintf(stderr, "schemora-bench: a host start of the comparison did not reach Navigate\n");
        return 1;
    }
    const double entry = median(entryMs);
    printf("host starts in turns, medians of %d each; an empty program's creation to its entry point %.2f ms\n",
           runs, entry);
    printf("%-48s %13s %13s %13s %13s\n", "build", "to request", "to Navigate", "own work", "slow engine");
    for (int which = 0; which < 2; which++) {
        const double quickMs = median(samples[which].quick);
        printf("%-48ls %10.2f ms %10.2f ms %10.2f ms %10.2f ms\n", exes[which].c_str(), median(samples[which].requested),
               quickMs, quickMs - entry, median(samples[which].slow));
    }
    printf("(from the process's creation: the environment's request and Navigate with the engine answering at once, "
           "that less the empty program's entry, and Navigate when the environment and the controller each take %u ms)\n",
           SLOW_ENGINE_MS);
    return 0;
}

static bool benchStartup(std::vector<Row>* rows) {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring folder = std::wstring(temp, length) + L"schemora-bench-start-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        fprintf(stderr, "schemora-bench: cannot make the start-up folder\n");
        return false;
    }
    wchar_t previousLocal[MAX_PATH * 4];
    DWORD previousLength = GetEnvironmentVariableW(L"LOCALAPPDATA", previousLocal, MAX_PATH * 4);
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str());
    bool ok = runStartups(folder, rows);
    SetEnvironmentVariableW(L"LOCALAPPDATA",
                            previousLength != 0 && previousLength < MAX_PATH * 4 ? previousLocal : nullptr);
    removeTree(folder);
    return ok;
}

//--- main


//--- d. answering the page request

// Just enough of an engine for the host's request handler: the environment makes a response that
// holds the stream it is given, the arguments hand out the page URL and take the response.
struct BenchResponse : ICoreWebView2WebResourceResponse {
    LONG references = 1;
    IStream* stream;
    explicit BenchResponse(IStream* content) : stream(content) { stream->AddRef(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = --references;
        if (left == 0) {
            stream->Release();
            delete this;
        }
        return (ULONG)left;
    }
};

struct BenchEnvironment : ICoreWebView2Environment {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse** response) override {
        *response = new BenchResponse(content);
        return S_OK;
    }
};

struct BenchRequest : ICoreWebView2WebResourceRequest {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        const wchar_t* url = VIRTUAL_ORIGIN L"index.html";
        size_t bytes = (wcslen(url) + 1) * sizeof(wchar_t);
        *uri = (LPWSTR)CoTaskMemAlloc(bytes);
        memcpy(*uri, url, bytes);
        return S_OK;
    }
};

struct BenchRequestArgs : ICoreWebView2WebResourceRequestedEventArgs {
    BenchRequest request;
    ICoreWebView2WebResourceResponse* response = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        *out = &request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE slot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* answer) override {
        if (response != nullptr) response->Release();
        response = answer;
        response->AddRef();
        return S_OK;
    }
};

static bool benchPageAnswer(std::vector<Row>* rows) {
    unsigned char* page = (unsigned char*)malloc(PAGE_SIZE_BYTES + 1);
    if (page == nullptr) return false;
    fillPseudoRandom(page, PAGE_SIZE_BYTES, 0x77A1ull);
    page[PAGE_SIZE_BYTES] = 0;
    EmbeddedPage embedded = {page, PAGE_SIZE_BYTES};
    prepareVirtualSite(&embedded, nullptr);
    BenchEnvironment environment;
    hostEngine.environment = &environment;
    BenchRequestArgs args;

    // Once untimed: the answer must carry the page, byte for byte.
    webResourceRequestedHandler->Invoke(nullptr, &args);
    bool ok = args.response != nullptr;
    if (ok) {
        IStream* stream = static_cast<BenchResponse*>(args.response)->stream;
        STATSTG stat = {};
        ok = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == PAGE_SIZE_BYTES;
        unsigned char* back = (unsigned char*)malloc(PAGE_SIZE_BYTES);
        ULONG read = 0;
        LARGE_INTEGER zero = {};
        ok = ok && back != nullptr && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) &&
             SUCCEEDED(stream->Read(back, PAGE_SIZE_BYTES, &read)) && read == PAGE_SIZE_BYTES &&
             memcmp(back, page, PAGE_SIZE_BYTES) == 0;
        free(back);
    }
    if (!ok) fprintf(stderr, "schemora-bench: the page request was not answered with the page\n");

    std::vector<double> answerMs, copyMs;
    for (int run = 0; run < TIMED_RUNS && ok; run++) {
        args.response->Release();
        args.response = nullptr;
        double start = clockMs();
        webResourceRequestedHandler->Invoke(nullptr, &args);
        answerMs.push_back(clockMs() - start);
        ok = args.response != nullptr;

        start = clockMs();
        unsigned char* copy = (unsigned char*)malloc(PAGE_SIZE_BYTES);
        if (copy != nullptr) {
            memcpy(copy, page, PAGE_SIZE_BYTES);
            sink = copy[PAGE_SIZE_BYTES / 2];
            free(copy);
        }
        copyMs.push_back(clockMs() - start);
    }
    if (args.response != nullptr) args.response->Release();
    hostEngine.environment = nullptr;
    free(page);
    if (!ok) return false;
    rows->push_back({"page request answered (1,700,000 B)", median(answerMs), "memcpy of the same bytes",
                     median(copyMs), "ms", 2.0, nullptr});
    return true;
}

static const char* wineVersion() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    typedef const char*(CDECL * WineGetVersion)(void);
    WineGetVersion get = (WineGetVersion)(void*)GetProcAddress(ntdll, "wine_get_version");
    return get != nullptr ? get() : nullptr;
}

int main() {
    int argumentCount = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &argumentCount);
    if (arguments != nullptr && argumentCount == 3 && lstrcmpW(arguments[1], L"--handoff-child") == 0) {
        return runHandoffChild(arguments[2]);
    }
    if (arguments != nullptr && argumentCount == 3 && lstrcmpW(arguments[1], L"--steps-child") == 0) {
        return runStepsChild(arguments[2]);
    }
    if (arguments != nullptr && (argumentCount == 3 || argumentCount == 4) &&
        lstrcmpW(arguments[1], L"--compare-host") == 0) {
        const int runs = argumentCount == 4 ? _wtoi(arguments[3]) : TIMED_RUNS;
        if (runs > 0) return compareHostStarts(arguments[2], runs);
    }
    if (arguments != nullptr && argumentCount > 1) {
        fprintf(stderr, "usage: schemora-bench.exe [--compare-host OTHER-Schemora.exe [RUNS]]\n");
        return 2;
    }
    if (arguments != nullptr) LocalFree(arguments);

    const char* wine = wineVersion();
    printf("schemora-bench: medians of %d runs (%d fresh processes for the peak memory)%s%s\n", TIMED_RUNS, CHILD_RUNS,
           wine != nullptr ? ", under Wine " : "", wine != nullptr ? wine : "");

    std::vector<Row> rows;
    bool ok = benchPageUnpackOnEveryPath(&rows);
    uint64_t scriptLength = 0;
    if (!makeHandoffFile()) {
        fprintf(stderr, "schemora-bench: cannot write the 16 MiB test file\n");
        ok = false;
    } else {
        bool timed = benchHandoffTime(&rows, &scriptLength);
        ok = timed && ok;
        if (timed) ok = benchHandoffMemory(&rows, scriptLength, wine != nullptr) && ok;
    }
    removeHandoffFile();
    ok = benchPageAnswer(&rows) && ok;
    ok = benchStartup(&rows) && ok;
    printTable(rows);
    printf("\n");
    for (const std::string& note : notes)
        printf("%s\n", note.c_str());
    return ok ? 0 : 1;
}
