// Random scenarios against the real executable: any sequence of the stand-in runtime's
// completions, failures and events, at any step, repeated, or after the window has closed. Every
// run must end without a crash, with status 0 (the user closed the window, or the fallback handed
// the page to the Edge double), with the fallback at most once, and exactly once when the first
// engine start cannot get as far as its navigation; and with every reference the host took
// released and every string freed.
//
// The batches are seeded: SCHEMORA_ROBUSTNESS_SEED changes the seed (default fixed), and
// SCHEMORA_ROBUSTNESS_RUNS the number of scenarios per batch. A failure prints the seed, the
// batch, the run and the scenario.
#include "host_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::string ORIGIN = "https://schemora.example/";

class ScenarioMaker {
public:
    explicit ScenarioMaker(uint64_t seed) : random_(seed) {}

    // Whether the last scenario made breaks the first engine start before its navigation: then
    // the host gives up before any event of the scenario plays, and the fallback must run.
    bool firstStartBreaks() const { return firstStartBreaks_; }

    std::string make() {
        firstStartBreaks_ = false;
        // Instances past the generated ones (a restart more) take the common line: a close.
        std::string text = "+400 close\n";
        int instances = 1 + below(3);
        for (int instance = 1; instance <= instances; instance++) {
            text += "[instance " + std::to_string(instance) + "]\n";
            bool breaks = false;
            text += directives(&breaks);
            if (instance == 1) firstStartBreaks_ = breaks;
            int events = below(7);
            for (int i = 0; i < events; i++) text += eventLine();
            // Every engine instance ends with the window closed by the user, so that no run waits
            // for the 30-second watchdog; some events come after it.
            text += "+" + std::to_string(50 + below(300)) + " close\n";
            if (chance(4)) text += "+" + std::to_string(below(100)) + " " + event() + "\n";
        }
        return text;
    }

private:
    int below(int n) { return (int)(random_() % (uint64_t)n); }
    bool chance(int oneIn) { return below(oneIn) == 0; }
    template <size_t N>
    const char* pick(const char* const (&options)[N]) {
        return options[below((int)N)];
    }

    std::string directives(bool* breaksTheStart) {
        static const char* const DELIVERIES[] = {"deliver", "deliver", "deliver", "deliver", "fail", "null",
                                                 "fail-at-once"};
        static const char* const REFUSABLE[] = {
            "add_WebResourceRequested", "AddWebResourceRequestedFilter", "add_NavigationStarting",
            "add_NavigationCompleted",  "add_NewWindowRequested",        "add_DocumentTitleChanged",
            "add_ProcessFailed",        "add_WebMessageReceived",        "add_PermissionRequested",
            "Navigate",                 "Reload",                        "get_DocumentTitle",
            "CreateWebResourceResponse"};
        // The registrations without which the host does not run, and its navigation.
        static const char* const NEEDED[] = {"add_WebResourceRequested", "AddWebResourceRequestedFilter",
                                             "add_NavigationStarting", "add_NavigationCompleted",
                                             "add_NewWindowRequested", "Navigate"};
        std::string text;
        for (const char* object : {"environment", "controller"}) {
            if (!chance(4)) continue;
            std::string delivery = pick(DELIVERIES);
            text += std::string(object) + " " + delivery + "\n";
            if (delivery != "deliver") *breaksTheStart = true;
        }
        if (chance(10)) {
            text += chance(2) ? "webview none\n" : "webview fail\n";
            *breaksTheStart = true;
        }
        if (chance(8)) text += "settings none\n";
        if (chance(6)) text += "settings max " + std::to_string(1 + below(6)) + "\n";
        if (chance(5)) {
            std::string method = pick(REFUSABLE);
            text += "refuse " + method + "\n";
            for (const char* needed : NEEDED) {
                if (method == needed) *breaksTheStart = true;
            }
        }
        if (chance(3)) text += "navigation manual\n";
        if (chance(5)) text += "repeat-completions\n";
        if (chance(6)) text += "delay-completions " + std::to_string(below(200)) + "\n";
        return text;
    }

    std::string url() {
        static const char* const URLS[] = {"index.html", "", "apri-0123456789ab.js", "favicon.ico", "Index.html"};
        static const char* const OUTSIDE[] = {"https://example.com/", "http://example.com/x", "mailto:a@b.example",
                                              "file:///C:/Windows/win.ini", "about:blank"};
        return chance(2) ? ORIGIN + pick(URLS) : pick(OUTSIDE);
    }

    std::string event() {
        switch (below(11)) {
        case 0: return "request " + url() + (chance(2) ? " POST" : "");
        case 1: return "navigation-starting " + url() + (chance(2) ? " user" : " script");
        case 2: return "navigation-completed success";
        case 3: return "navigation-completed error " + std::to_string(chance(2) ? 14 : below(19));
        case 4: return "new-window " + url() + (chance(2) ? " user" : " script");
        case 5: return std::string("message string apri:") + url() + " from " + (chance(4) ? "https://example.com/" : ORIGIN);
        case 6: return "message json {\"a\":1} from " + ORIGIN;
        case 7: return "permission " + std::to_string(chance(2) ? 7 : below(13)) + " " + url();
        case 8: return chance(3) ? "title " : "title Schema " + std::to_string(below(100));
        default: return "process-failed " + std::to_string(chance(2) ? below(2) : below(10));
        }
    }

    std::string eventLine() {
        std::string line = "+" + std::to_string(below(120)) + " " + event();
        // Now and then two events, or the same one twice, in one dispatch.
        if (chance(4)) line += " ; " + event();
        if (chance(6)) {
            std::string again = line.substr(line.find(' ') + 1);
            line += " ; " + again;
        }
        return line + "\n";
    }

    std::mt19937_64 random_;
    bool firstStartBreaks_ = false;
};

uint64_t environmentNumber(const wchar_t* name, uint64_t otherwise) {
    wchar_t text[32] = {};
    DWORD length = GetEnvironmentVariableW(name, text, 32);
    if (length == 0 || length >= 32) return otherwise;
    return wcstoull(text, nullptr, 0);
}

class HostRobustness : public ::testing::TestWithParam<int> {};

TEST_P(HostRobustness, RandomScenariosEndCleanly) {
    const uint64_t seed = environmentNumber(L"SCHEMORA_ROBUSTNESS_SEED", 20261222);
    const int runs = (int)environmentNumber(L"SCHEMORA_ROBUSTNESS_RUNS", 25);
    LinkHandlerSandbox sandbox;
    ScenarioMaker maker(seed * 1000 + (uint64_t)GetParam());
    for (int run = 0; run < runs; run++) {
        std::string scenario = maker.make();
        HostRun host;
        std::wstring links = host.folders() / L"link-handler\\links.exe";
        if (sandbox.whyNot().empty()) {
            ASSERT_TRUE(placeBrowserDouble(links));
            ASSERT_TRUE(sandbox.registerHandler(links));
        }
        ULONGLONG started = GetTickCount64();
        HostRunResult result = host.start(L"", scenario);
        ULONGLONG took = GetTickCount64() - started;
        if (took > 5000) printf("slow run %d: %llu ms\n%s\n", run, (unsigned long long)took, scenario.c_str());
        std::string where = "seed " + std::to_string(seed) + ", batch " + std::to_string(GetParam()) + ", run " +
                            std::to_string(run) + ", scenario:\n" + scenario;
        EXPECT_EQ(result.run.exitCode, 0u) << "exit 0x" << std::hex << result.run.exitCode << std::dec << "\n"
                                           << describeBoxes(result.run) << where;
        if (maker.firstStartBreaks()) {
            EXPECT_EQ(result.browserLines.size(), 1u) << where;
        } else {
            EXPECT_LE(result.browserLines.size(), 1u) << where;
        }
        EXPECT_TRUE(journalClean(result.journal)) << where;
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, HostRobustness, ::testing::Range(0, 8));

}  // namespace
