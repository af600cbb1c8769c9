#pragma once
// The line link between the stand-in runtime and the browser bridge (tests/joint/bridge.mjs), a
// TCP connection on the loopback. A line is fields joined by tabs and ended by a line feed; in a
// field, a backslash, tab, line feed and carriage return are written \\ \t \n \r.
//
// A reader thread of the link takes the lines in and posts each to a window of the host's
// thread; everything else about the link happens on that thread.
#include <windows.h>

#include <string>
#include <vector>

typedef std::vector<std::string> BridgeFields;

// What the reader thread posts: one line, or the end of the link (ended, no fields).
struct BridgeLine {
    void* owner;
    bool ended;
    BridgeFields fields;
};

class BridgeLink;

// A blocking TCP connection to "<IPv4 address>:<port>" (a SOCKET), or ~0 with the reason in
// `error`.
unsigned long long connectLoopback(const std::string& address, std::string* error);
// Connects to "<IPv4 address>:<port>"; null, with the reason in `error`, when it cannot. Each
// line read is posted to `window` as `message` with a BridgeLine* (new'd; the receiver deletes it)
// in lParam.
BridgeLink* connectBridge(const std::string& address, HWND window, UINT message, void* owner, std::string* error);
// Writes one line; false when the link is gone.
bool sendBridge(BridgeLink* link, const BridgeFields& fields);

std::string encodeBridgeLine(const BridgeFields& fields);
// One line without its line feed; false when an escape is not one of the four.
bool decodeBridgeLine(const std::string& line, BridgeFields* fields);
std::string bridgeBase64(const std::string& bytes);
