/*
 * Carries tab-separated text records between an engine instance and a TCP peer. connectBridge
 * opens the socket and starts a reader thread, which cuts the byte stream into lines, decodes them
 * and posts them to the owner's window. sendBridge encodes and writes on its caller's thread. Both
 * directions share one BridgeLink, whose fields are filled before the reader starts and stay
 * unchanged afterwards, so they need no lock.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "bridge.h"

#include <stdlib.h>

// The reader thread holds a bare pointer to this object, so it must outlive that thread.
class BridgeLink {
public:
    SOCKET socket = INVALID_SOCKET;
    HWND window = nullptr;
    UINT message = 0;
    void* owner = nullptr;
};

// Escaping leaves raw tabs and line feeds as separators only: the fields "a<tab>b" and "c" become
// a\tb, a real tab, c and a line feed.
std::string encodeBridgeLine(const BridgeFields& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        for (char c : fields[i]) {
            switch (c) {
                case '\\': line += "\\\\"; break;
                case '\t': line += "\\t"; break;
                case '\n': line += "\\n"; break;
                case '\r': line += "\\r"; break;
                default: line += c;
            }
        }
    }
    return line + '\n';
}

bool decodeBridgeLine(const std::string& line, BridgeFields* fields) {
    // Starting with one empty field means even an empty line yields a field, so a receiver may
    // read the first one of any decoded line.
    fields->assign(1, std::string());
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields->emplace_back();
        } else if (c != '\\') {
            fields->back() += c;
        } else if (i + 1 < line.size()) {
            // Consuming the escaped character here keeps the second backslash of a pair from
            // opening another escape.
            char e = line[++i];
            if (e == '\\') fields->back() += '\\';
            else if (e == 't') fields->back() += '\t';
            else if (e == 'n') fields->back() += '\n';
            else if (e == 'r') fields->back() += '\r';
            else return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string bridgeBase64(const std::string& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The unsigned casts stop bytes above 127 from sign-extending into the neighbouring
        // digits.
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        text += DIGITS[v >> 18];
        text += DIGITS[(v >> 12) & 63];
        text += DIGITS[(v >> 6) & 63];
        text += DIGITS[v & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left over; "M" (77) gives digits 19 and 16, hence "TQ==".
        unsigned v = (unsigned char)bytes[i] << 16 | (i + 1 < bytes.size() ? (unsigned char)bytes[i + 1] << 8 : 0);
        text += DIGITS[v >> 18];
        text += DIGITS[(v >> 12) & 63];
        text += i + 1 < bytes.size() ? DIGITS[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

static void postLine(BridgeLink* link, bool ended, BridgeFields fields) {
    BridgeLine* line = new BridgeLine{link->owner, ended, std::move(fields)};
    // A successful post hands the line to the window procedure; a failed one leaves it owned here.
    if (!PostMessageW(link->window, link->message, 0, reinterpret_cast<LPARAM>(line))) delete line;
}

static DWORD WINAPI readLines(void* context) {
    BridgeLink* link = static_cast<BridgeLink*>(context);
    std::string pending;
    char buffer[65536];
    for (;;) {
        int got = recv(link->socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, (size_t)got);
        size_t start = 0, end;
        while ((end = pending.find('\n', start)) != std::string::npos) {
            BridgeFields fields;
            if (decodeBridgeLine(pending.substr(start, end - start), &fields)) postLine(link, false, std::move(fields));
            start = end + 1;
        }
        // TCP keeps no line boundaries, so an unfinished tail waits for the next recv: after
        // "a\nb", "b" stays.
        pending.erase(0, start);
    }
    // Posted last, for an orderly close and a socket error alike.
    postLine(link, true, BridgeFields());
    return 0;
}

unsigned long long connectLoopback(const std::string& address, std::string* error) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        *error = "WSAStartup failed";
        return INVALID_SOCKET;
    }
    size_t colon = address.rfind(':');
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    if (colon == std::string::npos || inet_pton(AF_INET, address.substr(0, colon).c_str(), &peer.sin_addr) != 1) {
        *error = "not an address: " + address;
        return INVALID_SOCKET;
    }
    peer.sin_port = htons((u_short)atoi(address.c_str() + colon + 1));
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        *error = "cannot connect to " + address + " (" + std::to_string(WSAGetLastError()) + ")";
        // Closed only after WSAGetLastError was read, since closesocket may change that value.
        if (s != INVALID_SOCKET) closesocket(s);
        return INVALID_SOCKET;
    }
    // Without this, Nagle's algorithm could hold back short lines while earlier data is
    // unacknowledged.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return s;
}

BridgeLink* connectBridge(const std::string& address, HWND window, UINT message, void* owner, std::string* error) {
    SOCKET s = (SOCKET)connectLoopback(address, error);
    if (s == INVALID_SOCKET) return nullptr;
    BridgeLink* link = new BridgeLink();
    link->socket = s;
    link->window = window;
    link->message = message;
    link->owner = owner;
    HANDLE reader = CreateThread(nullptr, 0, readLines, link, 0, nullptr);
    if (reader == nullptr) {
        *error = "no reader thread";
        closesocket(s);
        delete link;
        return nullptr;
    }
    // Closing the handle does not stop the thread, which runs until recv ends.
    CloseHandle(reader);
    return link;
}

bool sendBridge(BridgeLink* link, const BridgeFields& fields) {
    if (link == nullptr) return false;
    std::string line = encodeBridgeLine(fields);
    size_t sent = 0;
    while (sent < line.size()) {
        // send takes an int length and may accept less than offered, so the loop advances by what
        // was written; 2,500,000 bytes need at least three calls.
        int chunk = (int)(line.size() - sent < 1 << 20 ? line.size() - sent : 1 << 20);
        int wrote = send(link->socket, line.data() + sent, chunk, 0);
        if (wrote <= 0) return false;
        sent += (size_t)wrote;
    }
    return true;
}
