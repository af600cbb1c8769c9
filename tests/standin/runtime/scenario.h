#pragma once
// What one engine instance of the stand-in runtime does, read from a scenario file. The format
// is described at the top of engine.cpp. Pure: no Win32 here, text is UTF-8.
#include <set>
#include <string>
#include <vector>

enum class Delivery { Deliver, Fail, Null, FailAtOnce };
enum class WebViewMode { Deliver, None, Fail };
enum class EventsStart { Auto, Environment, Controller, Navigate };

struct EngineEvent {
    enum Kind {  // the journal's names for them: eventName in engine.cpp
        Request,
        NavigationStarting,
        NavigationCompleted,
        NewWindow,
        Message,
        Permission,
        Title,
        ProcessFailed,
        Close,
        Fault,
        Overflow
    };
    Kind kind = Request;
    std::string url;    // request, navigation-starting, new-window, permission; the message's source
    std::string text;   // the request's method, the message, the title
    bool flag = false;  // user-initiated; the message is a string; the navigation succeeded
    int number = 0;     // web error status, permission kind, process failure kind
};

// One line of events: delivered back to back in one message dispatch, `delayMs` after the line
// before it was delivered.
struct EventLine {
    unsigned delayMs = 0;
    std::vector<EngineEvent> events;
};

struct InstancePlan {
    Delivery environment = Delivery::Deliver;
    Delivery controller = Delivery::Deliver;
    WebViewMode webview = WebViewMode::Deliver;
    bool settingsNone = false;
    int settingsMax = 6;
    std::set<std::string> refused;  // method names answered with E_FAIL
    bool manualNavigation = false;
    unsigned completionDelayMs = 0;
    bool closeBeforeController = false;  // WM_CLOSE queued to the parent ahead of the completion
    bool repeatEnvironment = false;
    bool repeatController = false;
    bool repeatFails = false;  // the second one comes with E_FAIL and null
    EventsStart eventsStart = EventsStart::Auto;
    std::vector<EventLine> events;
};

// The plan of engine instance `instance` (1 for the first of the process). False with a message
// naming the line when the text is not a valid scenario.
bool planForInstance(const std::string& scenario, int instance, InstancePlan* plan, std::string* error);

// The method names a scenario may refuse.
bool isRefusableMethod(const std::string& name);
