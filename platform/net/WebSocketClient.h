#pragma once
// A WebSocket client (libwebsockets) for the lobby's rooms: binary messages, whole, in order. The
// network work runs on a thread of its own, so the main thread never waits: it polls once a
// frame for what arrived and queues what it sends. Pings are answered by the library.
//
// Where it may connect: wss:// anywhere, the server's certificate checked against the system's
// (or a given) authorities and its name; ws:// to this machine only (127.0.0.0/8, ::1,
// localhost), where nothing travels a network a third party could read.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::net {

struct WebSocketUrl {
    bool secure = false;
    std::string host;
    int port = 0;
    std::string path = "/";  ///< with the query, if any
};

/// Reads "ws[s]://HOST[:PORT][/PATH]"; null with `error` set for anything else, and for ws:// to
/// a host that is not this machine.
std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url, std::string& error);
/// Whether a host name or address is this machine's loopback.
bool isLoopbackHost(std::string_view host);

struct WebSocketEvent {
    enum class Type { Open, Message, Closed };
    Type type = Type::Message;
    std::vector<uint8_t> data;  ///< Message: the whole binary message
    int closeCode = 0;          ///< Closed: the peer's close code; 1006 when there was none
    std::string reason;         ///< Closed: the close frame's text, or what went wrong
};

struct WebSocketOptions {
    std::string caFile;             ///< wss://: authorities to check the server against; empty: the system's
    size_t maxMessageBytes = 65536; ///< a larger message received closes the connection (1009)
    int connectTimeoutSeconds = 10;
};

class WebSocketClient {
public:
    /// Starts connecting; Open (or Closed) comes from a later poll(). Null with `error` set when
    /// the URL may not be used or the library cannot start.
    static std::unique_ptr<WebSocketClient> connect(const std::string& url, const WebSocketOptions& options,
                                                    std::string& error);
    virtual ~WebSocketClient() = default;

    /// Appends what happened since the last call, in order; Closed is the last event ever.
    virtual void poll(std::vector<WebSocketEvent>& events) = 0;
    /// Queues one binary message; false once the connection is closing or closed.
    virtual bool send(std::span<const uint8_t> message) = 0;
    /// Closes with `code` once what was queued is sent; Closed follows.
    virtual void close(int code = 1000) = 0;
    /// Open and not closing.
    virtual bool open() const = 0;
};

}  // namespace fb::net
