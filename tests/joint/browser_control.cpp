/*
 * Drives the browser bridge over one blocking socket, finding its address and folders in
 * environment variables. The constructor either connects or leaves a reason in whyNot_, and each
 * command then passes through ask, which sends a line and waits for the reply line. The other
 * calls build on it: ok reduces a reply to a bool and a text, and waitFor and eval return that
 * text. Link failures take the form of an "error" reply, so callers handle them like a refusal by
 * the bridge. There is no locking, so commands must be sent one at a time.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "browser_control.h"

#include "../standin/runtime/bridge.h"

#include <stdlib.h>

static std::wstring variable(const wchar_t* name) {
    wchar_t value[1024];
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    // A value that does not fit in the buffer is treated like an unset one, never cut short.
    return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

std::wstring bridgeEngineAddress() {
    return variable(L"SCHEMORA_JOINT_ENGINE");
}

std::wstring bridgeDownloads() {
    return variable(L"SCHEMORA_JOINT_DOWNLOADS");
}

std::string bridgePicture() {
    std::wstring picture = variable(L"SCHEMORA_JOINT_PICTURE");
    return std::string(picture.begin(), picture.end());  // a Linux path of the build, in ASCII
}

BrowserControl::BrowserControl() : socket_(INVALID_SOCKET) {
    std::wstring address = variable(L"SCHEMORA_JOINT_CONTROL");
    if (address.empty()) {
        whyNot_ = "SCHEMORA_JOINT_CONTROL is not set: run these tests through tests/joint/run.mjs";
        return;
    }
    std::string error;
    SOCKET s = (SOCKET)connectLoopback(std::string(address.begin(), address.end()), &error);
    if (s == INVALID_SOCKET) {
        whyNot_ = "cannot reach the bridge's control port: " + error;
        return;
    }
    // Every command of the bridge ends within its own bounds; this one is for a bridge that hangs.
    DWORD bound = 120000;
    // The bound, in milliseconds, applies to each recv call, not to a whole reply.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&bound), sizeof bound);
    socket_ = s;
}

BrowserControl::~BrowserControl() {
    if (socket_ != INVALID_SOCKET) closesocket((SOCKET)socket_);
}

std::vector<std::string> BrowserControl::ask(const std::vector<std::string>& command) {
    if (socket_ == INVALID_SOCKET) return {"error", whyNot_};
    std::string line = encodeBridgeLine(command);
    // send may accept only part of the line, so the loop continues from the first unsent byte.
    for (size_t sent = 0; sent < line.size();) {
        int wrote = send((SOCKET)socket_, line.data() + sent, (int)(line.size() - sent), 0);
        if (wrote <= 0) return {"error", "the bridge's control link is gone"};
        sent += (size_t)wrote;
    }
    size_t end;
    // TCP keeps no message borders: a reply may arrive in pieces, and bytes after its newline stay
    // in pending_ for the next call.
    while ((end = pending_.find('\n')) == std::string::npos) {
        char buffer[65536];
        int got = recv((SOCKET)socket_, buffer, sizeof buffer, 0);
        if (got <= 0) return {"error", "the bridge's control link is gone or gave no answer in time"};
        pending_.append(buffer, (size_t)got);
    }
    std::vector<std::string> reply;
    bool decoded = decodeBridgeLine(pending_.substr(0, end), &reply);
    // Erased before the decoding result is checked, so an unreadable line is not met again by the
    // next command.
    pending_.erase(0, end + 1);
    if (!decoded) return {"error", "a reply the test cannot read"};
    return reply;
}

static std::string joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : " ") + field;
    return text;
}

bool BrowserControl::ok(const std::vector<std::string>& command, std::string* value) {
    std::vector<std::string> reply = ask(command);
    // A reply of "ok" and "5" gives "5"; a bare "ok" gives "ok"; "error" and "gone" give "error
    // gone", ready for a failure message.
    if (value != nullptr) *value = reply.size() > 1 && reply[0] == "ok" ? reply[1] : joined(reply);
    return !reply.empty() && reply[0] == "ok";
}

std::string BrowserControl::waitFor(const std::string& expression, int ms) {
    std::string value;
    // The bool is dropped because the text already shows the outcome: a caller comparing it with
    // the expected JSON sees the bridge's reason on failure.
    ok({"wait", std::to_string(ms), expression}, &value);
    return value;
}

std::string BrowserControl::eval(const std::string& expression) {
    std::string value;
    ok({"eval", expression}, &value);
    return value;
}
