#pragma once
// The test's side of the browser bridge's control port (tests/joint/bridge.mjs): one command
// line out, one reply line back, on a blocking loopback connection.
#include <string>
#include <vector>

class BrowserControl {
public:
    // Connects to SCHEMORA_JOINT_CONTROL; whyNot() says why when it could not.
    BrowserControl();
    ~BrowserControl();
    BrowserControl(const BrowserControl&) = delete;
    BrowserControl& operator=(const BrowserControl&) = delete;
    const std::string& whyNot() const { return whyNot_; }

    // The reply's fields: "ok" and its value, or "error"/"timeout" and what happened.
    std::vector<std::string> ask(const std::vector<std::string>& command);
    // True when the reply was "ok"; its value, if any, in `value`.
    bool ok(const std::vector<std::string>& command, std::string* value = nullptr);
    // Waits (up to `ms`) until the expression is truthy in the page; its value as JSON, or the
    // reply that says why not.
    std::string waitFor(const std::string& expression, int ms = 20000);
    // The expression's value as JSON, or the reply that says why not.
    std::string eval(const std::string& expression);

private:
    std::string whyNot_;
    unsigned long long socket_;
    std::string pending_;
};

// The bridge's engine address, for SCHEMORA_STANDIN_BRIDGE; empty when the environment has none.
std::wstring bridgeEngineAddress();
// The folder where the browser puts downloads; the file of the picture.
std::wstring bridgeDownloads();
std::string bridgePicture();
