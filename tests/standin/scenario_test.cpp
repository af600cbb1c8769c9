// The scenario reader of the stand-in runtime, on texts alone.
#include "scenario.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A text that fails
// to parse is reported with the reader's message, and the caller's checks still run on whatever
// the plan holds.
InstancePlan planOf(const std::string& text, int instance = 1) {
    InstancePlan plan;
    std::string error;
    EXPECT_TRUE(planForInstance(text, instance, &plan, &error)) << error;
    return plan;
}

// Reads the text as instance 1 and hands back the message, so callers can compare the line number
// and the quoted line word for word.
std::string errorOf(const std::string& text) {
    InstancePlan plan;
    std::string error;
    EXPECT_FALSE(planForInstance(text, 1, &plan, &error));
    return error;
}

TEST(StandinScenarioText, EmptyTextIsThePlainEngine) {
    InstancePlan plan = planOf("# nothing\n\n");
    EXPECT_EQ(plan.environment, Delivery::Deliver);
    EXPECT_EQ(plan.controller, Delivery::Deliver);
    EXPECT_EQ(plan.webview, WebViewMode::Deliver);
    EXPECT_EQ(plan.settingsMax, 6);
    EXPECT_FALSE(plan.manualNavigation);
    EXPECT_TRUE(plan.events.empty());
}

TEST(StandinScenarioText, InstanceSectionsOverrideTheCommonLines) {
    // Lines ahead of the first header apply to every instance. The first one ends in \r\n and the
    // rest in \n, so the carriage return must not become part of "fail".
    const std::string text =
        "environment fail\r\nrefuse Navigate\ntitle comune\n"
        "[instance 2]\nenvironment deliver\nrefuse Reload\nsettings max 2\n"
        "[instance 3]\nevents none\n";
    InstancePlan first = planOf(text, 1);
    EXPECT_EQ(first.environment, Delivery::Fail);
    EXPECT_EQ(first.refused, std::set<std::string>({"Navigate"}));
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].events[0].text, "comune");
    InstancePlan second = planOf(text, 2);
    EXPECT_EQ(second.environment, Delivery::Deliver);
    // Refusals add up: the common Navigate stays beside the section's Reload, whereas the
    // environment line above replaces the common one.
    EXPECT_EQ(second.refused, std::set<std::string>({"Navigate", "Reload"}));
    EXPECT_EQ(second.settingsMax, 2);
    // Section 2 names no events, so the common title line still counts; "events none" in section 3
    // is what drops it.
    EXPECT_EQ(second.events.size(), 1u);
    EXPECT_TRUE(planOf(text, 3).events.empty());
    // Instance 4 has no section and gets the common lines alone.
    EXPECT_EQ(planOf(text, 4).environment, Delivery::Fail);
}

TEST(StandinScenarioText, LineOfEventsWithDelayAndSeparators) {
    // One line gives one EventLine: the delay belongs to the line, and each part between
    // semicolons becomes an event in it.
    InstancePlan plan = planOf("+250 title a b ; message string x from y from https://h.example/ ; close\n");
    ASSERT_EQ(plan.events.size(), 1u);
    const EventLine& line = plan.events[0];
    EXPECT_EQ(line.delayMs, 250u);
    ASSERT_EQ(line.events.size(), 3u);
    EXPECT_EQ(line.events[0].kind, EngineEvent::Title);
    EXPECT_EQ(line.events[0].text, "a b");
    EXPECT_EQ(line.events[1].kind, EngineEvent::Message);
    EXPECT_TRUE(line.events[1].flag);
    // The last " from " splits text from source, so an earlier one stays in the message.
    EXPECT_EQ(line.events[1].text, "x from y");
    EXPECT_EQ(line.events[1].url, "https://h.example/");
    EXPECT_EQ(line.events[2].kind, EngineEvent::Close);
}

TEST(StandinScenarioText, EventArguments) {
    InstancePlan plan = planOf(
        "request https://h.example/a\nrequest https://h.example/b POST\nnavigation-completed error 14\n"
        "permission 7 https://h.example/\nprocess-failed 0\ntitle\nmessage json {} from https://h.example/\n"
        "title riga\\nnuova \\\\ \\q\n");
    // Each of the eight lines makes its own EventLine, so index i is line i + 1 of the text.
    ASSERT_EQ(plan.events.size(), 8u);
    // A request without a method counts as GET.
    EXPECT_EQ(plan.events[0].events[0].text, "GET");
    EXPECT_EQ(plan.events[1].events[0].text, "POST");
    EXPECT_FALSE(plan.events[2].events[0].flag);
    EXPECT_EQ(plan.events[2].events[0].number, 14);
    EXPECT_EQ(plan.events[3].events[0].number, 7);
    EXPECT_EQ(plan.events[4].events[0].kind, EngineEvent::ProcessFailed);
    EXPECT_EQ(plan.events[5].events[0].text, "");
    EXPECT_FALSE(plan.events[6].events[0].flag);
    EXPECT_EQ(plan.events[6].events[0].text, "{}");
    EXPECT_EQ(plan.events[7].events[0].text, "riga\nnuova \\ \\q");
}

TEST(StandinScenarioText, RepeatedCompletionsAndACloseAheadOfTheController) {
    const struct {
        const char* text;
        // The flags expected for each text: without "controller" both completions repeat, with it
        // only the controller's does.
        bool environment, controller, fails;
    } REPEATS[] = {
        {"repeat-completions", true, true, false},
        {"repeat-completions fail", true, true, true},
        {"repeat-completions controller", false, true, false},
        {"repeat-completions controller fail", false, true, true},
    };
    for (const auto& repeat : REPEATS) {
        InstancePlan plan = planOf(repeat.text);
        EXPECT_EQ(plan.repeatEnvironment, repeat.environment) << repeat.text;
        EXPECT_EQ(plan.repeatController, repeat.controller) << repeat.text;
        EXPECT_EQ(plan.repeatFails, repeat.fails) << repeat.text;
        EXPECT_FALSE(plan.closeBeforeController) << repeat.text;
    }
    EXPECT_FALSE(planOf("").repeatController);
    EXPECT_TRUE(planOf("close-before-controller").closeBeforeController);
    // The word order is fixed: "controller" must come before "fail".
    EXPECT_EQ(errorOf("repeat-completions fail controller"), "line 1: not understood: repeat-completions fail controller");
    EXPECT_EQ(errorOf("repeat-completions environment"), "line 1: not understood: repeat-completions environment");
}

TEST(StandinScenarioText, LinesNotUnderstoodNameTheirNumber) {
    // The comment line is counted too, so the bad line is number 2.
    EXPECT_EQ(errorOf("# a\nsettings max 7\n"), "line 2: not understood: settings max 7");
    EXPECT_EQ(errorOf("refuse put_ZoomFactor"), "line 1: not understood: refuse put_ZoomFactor");
    EXPECT_EQ(errorOf("navigation-starting https://h.example/ maybe"),
              "line 1: not understood: navigation-starting https://h.example/ maybe");
    // A message needs a " from " part naming its source.
    EXPECT_EQ(errorOf("message string senza fonte"), "line 1: not understood: message string senza fonte");
    EXPECT_EQ(errorOf("+x title a"), "line 1: not understood: +x title a");
    // A bad header has a message of its own, apart from the one for bad lines.
    EXPECT_EQ(errorOf("[instance zero]"), "line 1: not a section header: [instance zero]");
    // a section's bad line fails every instance, not only its own
    EXPECT_EQ(errorOf("[instance 5]\nwebview maybe"), "line 2: not understood: webview maybe");
}

}  // namespace
