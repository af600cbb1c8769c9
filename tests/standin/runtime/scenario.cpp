// Reads a scenario: common lines, then `[instance N]` sections that add to or override them.
#include "scenario.h"

#include <stdlib.h>

namespace {

// Exact method names, compared as text here and again in Instance::refuses. A name added here has
// an effect only if the method of that name consults refuses().
const char* const REFUSABLE[] = {
    "add_WebResourceRequested",
    "AddWebResourceRequestedFilter",
    "add_NavigationStarting",
    "add_NavigationCompleted",
    "add_NewWindowRequested",
    "add_DocumentTitleChanged",
    "add_ProcessFailed",
    "add_WebMessageReceived",
    "add_PermissionRequested",
    "Navigate",
    "Reload",
    "get_DocumentTitle",
    "put_Bounds",
    "put_IsVisible",
    "MoveFocus",
    "NotifyParentWindowPositionChanged",
    "CreateWebResourceResponse",
};

// Removes spaces, tabs and carriage returns at both ends, so files with CRLF line ends read the
// same; text made of nothing else gives an empty string.
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Splits at spaces alone, treating a run of them as one: "refuse  Navigate" gives two words. A tab
// inside the line stays part of its word.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    size_t at = 0;
    while (at < text.size()) {
        size_t begin = text.find_first_not_of(' ', at);
        if (begin == std::string::npos) break;
        size_t end = text.find(' ', begin);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(begin, end - begin));
        at = end;
    }
    return result;
}

// Accepts a decimal number within low and high, both included, and leaves *value untouched on
// failure.
bool number(const std::string& word, long low, long high, long* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long parsed = strtol(word.c_str(), &end, 10);
    // *end is the first character strtol did not use, so "12ms" stops at 'm' and is rejected
    // instead of being read as 12.
    if (*end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Free text: taken literally, except the escapes \\ \n \r \t.
std::string unescaped(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash as the very last character has nothing to escape and is kept as it is.
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            if (next == 'n')
                c = '\n';
            else if (next == 'r')
                c = '\r';
            else if (next == 't')
                c = '\t';
            else if (next == '\\')
                c = '\\';
            else {
                // An unknown escape stays whole: for \q the backslash is added here and the q
                // below, so a path such as C:\dir needs no doubling.
                result += '\\';
                c = next;
            }
        }
        result += c;
    }
    return result;
}

// Writes *value only for a known word; otherwise the plan keeps its earlier setting and the caller
// reports the line.
bool delivery(const std::string& word, Delivery* value) {
    if (word == "deliver")
        *value = Delivery::Deliver;
    else if (word == "fail")
        *value = Delivery::Fail;
    else if (word == "null")
        *value = Delivery::Null;
    else if (word == "fail-at-once")
        *value = Delivery::FailAtOnce;
    else
        return false;
    return true;
}

// The flag is true for "user"; another word than the two fails without touching it.
bool userOrScript(const std::string& word, bool* user) {
    if (word != "user" && word != "script") return false;
    *user = word == "user";
    return true;
}

// One event, without its delay prefix.
bool parseEvent(const std::string& text, EngineEvent* event) {
    // On failure *event may already have its kind or url set, so the caller must drop it.
    std::vector<std::string> w = words(text);
    if (w.empty()) return false;
    const std::string& what = w[0];
    // The text after the name and one space, taken from the original and not from the words, so
    // that spaces inside a title or message survive.
    std::string rest = text.size() > what.size() ? text.substr(what.size() + 1) : std::string();
    long value = 0;
    if (what == "request" && (w.size() == 2 || w.size() == 3)) {
        event->kind = EngineEvent::Request;
        event->url = w[1];
        event->text = w.size() == 3 ? w[2] : "GET";
        return true;
    }
    if (what == "navigation-starting" && w.size() == 3) {
        event->kind = EngineEvent::NavigationStarting;
        event->url = w[1];
        return userOrScript(w[2], &event->flag);
    }
    if (what == "navigation-completed") {
        event->kind = EngineEvent::NavigationCompleted;
        if (w.size() == 2 && w[1] == "success") {
            event->flag = true;
            return true;
        }
        // The upper bound is the largest int, so the cast below cannot lose anything.
        if (w.size() == 3 && w[1] == "error" && number(w[2], 0, 0x7fffffff, &value)) {
            event->number = (int)value;
            return true;
        }
        return false;
    }
    if (what == "new-window" && w.size() == 3) {
        event->kind = EngineEvent::NewWindow;
        event->url = w[1];
        return userOrScript(w[2], &event->flag);
    }
    if (what == "message" && w.size() >= 3 && (w[1] == "string" || w[1] == "json")) {
        // message string|json <text> from <source>: the text runs up to the last " from ".
        event->kind = EngineEvent::Message;
        event->flag = w[1] == "string";
        // Skips "string" or "json" but keeps the space after it, which lets an empty text still
        // match " from " at position 0.
        std::string body = rest.substr(w[1].size());  // " <text> from <source>"
        size_t from = body.rfind(" from ");
        // A source is a single word, so a space after it means the line is malformed.
        if (from == std::string::npos || body.find(' ', from + 6) != std::string::npos) return false;
        event->url = body.substr(from + 6);
        // Position 0 means no text at all; otherwise the leading space is left out, which makes
        // the length from - 1.
        event->text = unescaped(from == 0 ? std::string() : body.substr(1, from - 1));
        return !event->url.empty();
    }
    if (what == "permission" && w.size() == 3 && number(w[1], 0, 0x7fffffff, &value)) {
        event->kind = EngineEvent::Permission;
        event->number = (int)value;
        event->url = w[2];
        return true;
    }
    if (what == "title") {
        event->kind = EngineEvent::Title;
        // A bare "title" is valid and sets an empty title.
        event->text = unescaped(rest);
        return true;
    }
    if (what == "process-failed" && w.size() == 2 && number(w[1], 0, 0x7fffffff, &value)) {
        event->kind = EngineEvent::ProcessFailed;
        event->number = (int)value;
        return true;
    }
    if (w.size() == 1 && (what == "close" || what == "fault" || what == "overflow")) {
        event->kind = what == "close"   ? EngineEvent::Close
                      : what == "fault" ? EngineEvent::Fault
                                        : EngineEvent::Overflow;
        return true;
    }
    return false;
}

// "[+ms] event [ ; event ...]"
bool parseEventLine(const std::string& line, EventLine* result) {
    // Fills *result step by step, so after a false return it may hold some of the events;
    // planForInstance keeps a parsed line only on success.
    std::string text = line;
    if (!text.empty() && text[0] == '+') {
        size_t space = text.find(' ');
        long delay = 0;
        // For "+250 close" the space is at 4, so the three characters from 1 give 250. A delay
        // with no event after it has no space and fails; the limit is one hour in milliseconds.
        if (space == std::string::npos || !number(text.substr(1, space - 1), 0, 3600000, &delay)) return false;
        result->delayMs = (unsigned)delay;
        text = trimmed(text.substr(space + 1));
    }
    size_t at = 0;
    for (;;) {
        // The separator needs a space on both sides, so "a;b" in a title stays whole, while "title
        // a ; b" is cut and fails because "b" is no event.
        size_t separator = text.find(" ; ", at);
        std::string part = text.substr(at, separator == std::string::npos ? std::string::npos : separator - at);
        EngineEvent event;
        // An empty part, as between two separators, has no words and makes the whole line fail.
        if (!parseEvent(trimmed(part), &event)) return false;
        result->events.push_back(event);
        if (separator == std::string::npos) break;
        at = separator + 3;
    }
    return true;
}

// Decides just which parser gets the line. The list has to name the same events as parseEvent: one
// missing here would go to applyDirective and be reported as not understood.
bool isEventLine(const std::string& line) {
    static const char* const EVENTS[] = {"request",
                                         "navigation-starting",
                                         "navigation-completed",
                                         "new-window",
                                         "message",
                                         "permission",
                                         "title",
                                         "process-failed",
                                         "close",
                                         "fault",
                                         "overflow"};
    if (!line.empty() && line[0] == '+') return true;
    // The whole first word is compared, so the directives "events after ...", "navigation auto"
    // and "close-before-controller" are not taken for events.
    std::string first = line.substr(0, line.find(' '));
    for (const char* name : EVENTS)
        if (first == name) return true;
    return false;
}

// A directive: false when it is not one.
bool applyDirective(const std::string& line, InstancePlan* plan) {
    // The caller skips blank lines and trims the others, so there is at least one word and w[0]
    // can be read below without a size check.
    std::vector<std::string> w = words(line);
    long value = 0;
    if (w.size() == 2 && w[0] == "environment") return delivery(w[1], &plan->environment);
    if (w.size() == 2 && w[0] == "controller") return delivery(w[1], &plan->controller);
    if (w.size() == 2 && w[0] == "webview") {
        if (w[1] == "deliver")
            plan->webview = WebViewMode::Deliver;
        else if (w[1] == "none")
            plan->webview = WebViewMode::None;
        else if (w[1] == "fail")
            plan->webview = WebViewMode::Fail;
        else
            return false;
        return true;
    }
    if (w.size() == 2 && w[0] == "settings" && w[1] == "none") {
        plan->settingsNone = true;
        return true;
    }
    if (w.size() == 3 && w[0] == "settings" && w[1] == "max" && number(w[2], 1, 6, &value)) {
        // Undoes an earlier `settings none`, so an instance's section can override the common
        // lines.
        plan->settingsNone = false;
        plan->settingsMax = (int)value;
        return true;
    }
    if (w.size() == 2 && w[0] == "refuse" && isRefusableMethod(w[1])) {
        // Refusals add up: an instance keeps those of the common lines, and no directive removes
        // one.
        plan->refused.insert(w[1]);
        return true;
    }
    if (w.size() == 1 && w[0] == "close-before-controller") {
        plan->closeBeforeController = true;
        return true;
    }
    if (w.size() == 2 && w[0] == "navigation" && (w[1] == "auto" || w[1] == "manual")) {
        plan->manualNavigation = w[1] == "manual";
        return true;
    }
    if (w.size() == 2 && w[0] == "delay-completions" && number(w[1], 0, 3600000, &value)) {
        plan->completionDelayMs = (unsigned)value;
        return true;
    }
    if (w[0] == "repeat-completions" && w.size() <= 3) {
        // repeat-completions [controller] [fail]
        size_t at = 1;
        // Optional words are taken in a fixed order: "controller fail" moves `at` from 1 to 3 and
        // matches, whereas "fail controller" stops at 2 of 3 words and is rejected below.
        bool onlyController = at < w.size() && w[at] == "controller";
        if (onlyController) at++;
        bool fails = at < w.size() && w[at] == "fail";
        if (fails) at++;
        if (at != w.size()) return false;
        // Without "controller" both completions are repeated; with it, just the controller's, even
        // if a common line had asked for both.
        plan->repeatEnvironment = !onlyController;
        plan->repeatController = true;
        plan->repeatFails = fails;
        return true;
    }
    if (w.size() == 3 && w[0] == "events" && w[1] == "after") {
        if (w[2] == "environment")
            plan->eventsStart = EventsStart::Environment;
        else if (w[2] == "controller")
            plan->eventsStart = EventsStart::Controller;
        else if (w[2] == "navigate")
            plan->eventsStart = EventsStart::Navigate;
        else
            return false;
        return true;
    }
    return false;
}

}  // namespace

// Case-sensitive. Checking names while parsing turns a misspelled `refuse` line into an error
// instead of a refusal that never happens.
bool isRefusableMethod(const std::string& name) {
    for (const char* refusable : REFUSABLE)
        if (name == refusable) return true;
    return false;
}

// Reads the text once from top to bottom, applying directives as they come, so a later line wins
// over an earlier one. On false, *error names the line and *plan holds whatever was read up to
// there.
bool planForInstance(const std::string& scenario, int instance, InstancePlan* plan, std::string* error) {
    *plan = InstancePlan();
    std::vector<EventLine> common;
    std::vector<EventLine> own;
    bool ownEvents = false;  // the instance's section names its own events (maybe none)
    int section = 0;         // 0: the common lines
    size_t at = 0;
    int lineNumber = 0;
    // With <= a last line without a newline is still read: `at` becomes size + 1 after it and ends
    // the loop. An empty scenario counts as one blank line and leaves the default plan.
    while (at <= scenario.size()) {
        size_t end = scenario.find('\n', at);
        if (end == std::string::npos) end = scenario.size();
        std::string line = trimmed(scenario.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        long value = 0;
        if (line[0] == '[') {
            // Drops the brackets: "[instance 2]" has 12 characters, and the 10 from position 1
            // give "instance 2". The closing bracket itself is checked in the next condition.
            std::vector<std::string> w = words(line.substr(1, line.size() > 1 ? line.size() - 2 : 0));
            if (line.back() != ']' || w.size() != 2 || w[0] != "instance" || !number(w[1], 1, 1000000, &value)) {
                *error = "line " + std::to_string(lineNumber) + ": not a section header: " + line;
                return false;
            }
            // Section numbers start at 1, so 0 stays free for the common lines; once a section has
            // begun, nothing leads back to them.
            section = (int)value;
            continue;
        }
        bool applies = section == 0 || section == instance;
        if (line == "events none") {
            // Marks the instance as having its own, possibly empty, event list, which is how it
            // drops the common events.
            if (section == instance) ownEvents = true;
            continue;
        }
        bool ok;
        if (isEventLine(line)) {
            EventLine parsed;
            ok = parseEventLine(line, &parsed);
            if (ok && section == 0) common.push_back(parsed);
            // Events for other instances are still parsed, then discarded.
            if (ok && section == instance) {
                own.push_back(parsed);
                ownEvents = true;
            }
        } else {
            // Takes the directives of other instances, so a mistake in any section is reported
            // whichever instance is being planned.
            InstancePlan scratch;
            ok = applyDirective(line, applies ? plan : &scratch);
        }
        if (!ok) {
            *error = "line " + std::to_string(lineNumber) + ": not understood: " + line;
            return false;
        }
    }
    // Events are replaced as a whole, unlike directives, which build on the common ones: one event
    // line in the instance's section is enough to drop the common list.
    plan->events = ownEvents ? own : common;
    return true;
}
