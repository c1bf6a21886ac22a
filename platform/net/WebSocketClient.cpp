/*
 * Checks a WebSocket URL, then runs one libwebsockets connection on a service thread. The owner's
 * thread puts messages in outgoing_ and takes events from incoming_; the service thread does the
 * reverse inside the library's callback, and mutex_ guards both queues and the state flags. The
 * owner never writes to the socket itself: it queues, then wakes the service thread with
 * lws_cancel_service, which asks for a writable callback. closed_ is set once and blocks any
 * second Closed event.
 */
#include "platform/net/WebSocketClient.h"

#include <libwebsockets.h>

#include <arpa/inet.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace fb::net {
namespace {

constexpr int kNoCloseFrame = 1006;

// The library's own lines: errors only, as one line each on stderr. Its lines name hosts and
// paths, never a request's headers, where the player's token travels.
void libraryLine(int, const char* line) {
    std::string text = line ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::fprintf(stderr, "flickball: websocket: %s\n", text.c_str());
}

class LwsClient final : public WebSocketClient {
public:
    LwsClient(WebSocketUrl url, WebSocketOptions options) : url_(std::move(url)), options_(std::move(options)) {}

    ~LwsClient() override {
        // The order matters: stop_ is set before the wake-up so the loop sees it, and the thread
        // is joined before the context it is using is destroyed. Destroying the context can still
        // call back into this object, whose members live until this body ends.
        stop_ = true;
        if (context_) lws_cancel_service(context_);
        if (thread_.joinable()) thread_.join();
        if (context_) lws_context_destroy(context_);
    }

    bool start(std::string& error) {
        static std::once_flag logs;
        std::call_once(logs, [] { lws_set_log_level(LLL_ERR, libraryLine); });
        // The zero per-session size means the library allocates no user data of its own; the
        // callback gets ci.userdata instead.
        protocols_[0] = {"flickball-lobby", &LwsClient::callback, 0, 0, 0, nullptr, 0};
        // An entry with a null name ends the list for the library.
        protocols_[1] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof info);
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols_;
        info.gid = static_cast<gid_t>(-1);
        info.uid = static_cast<uid_t>(-1);
        info.fd_limit_per_thread = 16;
        info.user = this;
        // At least one second, because the library reads 0 as a request for its own default
        // timeout.
        info.timeout_secs = static_cast<unsigned>(std::max(1, options_.connectTimeoutSeconds));
        info.connect_timeout_secs = info.timeout_secs;
        if (url_.secure) {
            info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
            // The info structs hold bare pointers into url_, options_ and protocols_, which are
            // members so that they outlive the context.
            if (!options_.caFile.empty()) info.client_ssl_ca_filepath = options_.caFile.c_str();
        }
        context_ = lws_create_context(&info);
        if (!context_) {
            error = "the WebSocket library could not start";
            return false;
        }
        lws_client_connect_info ci;
        std::memset(&ci, 0, sizeof ci);
        ci.context = context_;
        ci.address = url_.host.c_str();
        ci.port = url_.port;
        ci.path = url_.path.c_str();
        ci.host = url_.host.c_str();
        ci.origin = url_.host.c_str();
        // Certificates are checked: no self-signed, expired or misnamed server passes.
        ci.ssl_connection = url_.secure ? LCCSCF_USE_SSL : 0;
        // No subprotocol is asked for in the handshake; the local name only picks which entry of
        // protocols_ serves the connection.
        ci.protocol = nullptr;
        ci.local_protocol_name = protocols_[0].name;
        ci.userdata = this;
        // The library stores the handle here early in connecting. The service thread does not
        // exist yet, so the write needs no lock.
        ci.pwsi = &wsi_;
        // A failure here still lets start() return true: the caller learns of it from a Closed
        // event, as with a connection that fails later. The callback may have run inside this call
        // and pushed that event already, hence the test of closed_.
        if (!lws_client_connect_via_info(&ci)) {
            // The failure is also told through the callback when it got that far.
            std::lock_guard lock(mutex_);
            if (!closed_) push({WebSocketEvent::Type::Closed, {}, kNoCloseFrame, "could not connect to " + url_.host});
            closed_ = true;
        }
        thread_ = std::thread([this] {
            while (!stop_) lws_service(context_, 0);
        });
        return true;
    }

    void poll(std::vector<WebSocketEvent>& events) override {
        std::lock_guard lock(mutex_);
        for (auto& e : incoming_) events.push_back(std::move(e));
        incoming_.clear();
    }

    bool send(std::span<const uint8_t> message) override {
        {
            std::lock_guard lock(mutex_);
            // Sending before the connection is open is allowed: the message waits in outgoing_
            // until the ESTABLISHED callback asks for a writable one.
            if (closed_ || closing_) return false;
            outgoing_.emplace_back(message.begin(), message.end());
        }
        // lws_cancel_service may be called from another thread, which lws_callback_on_writable may
        // not. It is called after the lock is released, since the woken thread takes mutex_ in
        // serviceWake().
        lws_cancel_service(context_);
        return true;
    }

    void close(int code) override {
        {
            std::lock_guard lock(mutex_);
            // A second close() changes nothing, so the first code is the one sent.
            if (closed_ || closing_) return;
            closing_ = true;
            closeCode_ = code;
        }
        lws_cancel_service(context_);
    }

    bool open() const override {
        std::lock_guard lock(mutex_);
        return open_ && !closing_ && !closed_;
    }

private:
    void push(WebSocketEvent e) { incoming_.push_back(std::move(e)); }

    // On the service thread.
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
        auto* owner = static_cast<LwsClient*>(lws_context_user(lws_get_context(wsi)));
        if (reason == LWS_CALLBACK_EVENT_WAIT_CANCELLED) {
            // Not our connection but the context's: the wake-up of send() or close().
            if (owner) owner->serviceWake();
            return 0;
        }
        // For our connection, user is the ci.userdata given in start(), which equals the context's
        // user pointer; anything else is not ours.
        if (!user || user != owner) return 0;  // the protocol's own calls, before a connection
        return owner->handle(wsi, reason, in, len);
    }

    int handle(lws* wsi, lws_callback_reasons reason, void* in, size_t len) {
        // Held for the whole callback, so poll(), send() and close() see each state change
        // complete. Code called from here must not lock mutex_ again.
        std::lock_guard lock(mutex_);
        switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            open_ = true;
            push({WebSocketEvent::Type::Open, {}, 0, {}});
            // Messages queued, or a close asked for, while still connecting were not acted on by
            // serviceWake(), so the first writable callback is requested here.
            if (!outgoing_.empty() || closing_) lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            const auto* bytes = static_cast<const uint8_t*>(in);
            // The limit covers the message gathered so far plus this piece: with 65536 allowed,
            // 65000 held and 1000 arriving, the connection closes. Returning -1 is what tells the
            // library to drop it.
            if (rx_.size() + len > options_.maxMessageBytes) {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
                closeCode_ = LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE;
                ourClose_ = true;
                return -1;
            }
            rx_.insert(rx_.end(), bytes, bytes + len);
            // One message may arrive in several frames, and one frame in several callbacks. It is
            // complete only at the last fragment with none of its payload outstanding.
            if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
                push({WebSocketEvent::Type::Message, std::move(rx_), 0, {}});
                // A moved-from vector has no promised content, so it is cleared before the next
                // message.
                rx_.clear();
            }
            break;
        }
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            if (!outgoing_.empty()) {
                const std::vector<uint8_t> m = std::move(outgoing_.front());
                outgoing_.pop_front();
                // lws_write puts the frame header in the LWS_PRE bytes just before the payload, so
                // the buffer must own that room.
                std::vector<uint8_t> buffer(LWS_PRE + m.size());
                if (!m.empty()) std::memcpy(buffer.data() + LWS_PRE, m.data(), m.size());
                const int wrote = lws_write(wsi, buffer.data() + LWS_PRE, m.size(), LWS_WRITE_BINARY);
                if (wrote < static_cast<int>(m.size())) return -1;
                // One message is written per writable callback, and another callback is requested
                // while work remains. The close branch is reached only with the queue empty, which
                // is how queued messages go out ahead of the close.
                if (!outgoing_.empty() || closing_) lws_callback_on_writable(wsi);
            } else if (closing_) {
                lws_close_reason(wsi, static_cast<lws_close_status>(closeCode_), nullptr, 0);
                ourClose_ = true;
                return -1;
            }
            break;
        }
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
            // A close frame's body is optional. When present it starts with the code, high byte
            // first: 0x03 0xE8 is 1000, and the text follows.
            if (len >= 2) {
                const auto* b = static_cast<const uint8_t*>(in);
                peerCode_ = (b[0] << 8) | b[1];
                peerReason_.assign(reinterpret_cast<const char*>(b + 2), len - 2);
            }
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            if (!closed_) {
                std::string why = in && len ? std::string(static_cast<const char*>(in), strnlen(static_cast<const char*>(in), len))
                                            : std::string("no answer");
                push({WebSocketEvent::Type::Closed, {}, kNoCloseFrame, "could not connect to " + url_.host + ": " + why});
            }
            closed_ = true;
            open_ = false;
            wsi_ = nullptr;
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (!closed_) {
                // The peer's code wins, then our own if we began the close, and 1006 if the
                // connection ended with neither.
                const int code = peerCode_ ? peerCode_ : ourClose_ ? closeCode_ : kNoCloseFrame;
                push({WebSocketEvent::Type::Closed, {}, code, peerReason_});
            }
            closed_ = true;
            open_ = false;
            wsi_ = nullptr;
            break;
        default:
            break;
        }
        return 0;
    }

    void serviceWake() {
        std::lock_guard lock(mutex_);
        // Runs on the service thread. Before the connection opens there is nothing to ask for, and
        // after it ends wsi_ is null, so a late wake-up does nothing.
        if (wsi_ && open_ && (!outgoing_.empty() || closing_)) lws_callback_on_writable(wsi_);
    }

    WebSocketUrl url_;
    WebSocketOptions options_;
    lws_protocols protocols_[2];
    lws_context* context_ = nullptr;
    lws* wsi_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<WebSocketEvent> incoming_;
    std::deque<std::vector<uint8_t>> outgoing_;
    std::vector<uint8_t> rx_;
    bool open_ = false, closing_ = false, closed_ = false, ourClose_ = false;
    int closeCode_ = 1000, peerCode_ = 0;
    std::string peerReason_;
};

}  // namespace

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    in_addr a{};
    const std::string h(host);
    if (inet_pton(AF_INET, h.c_str(), &a) == 1) return (ntohl(a.s_addr) >> 24) == 127;
    return false;
}

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url, std::string& error) {
    WebSocketUrl u;
    std::string_view rest;
    if (url.rfind("wss://", 0) == 0) {
        u.secure = true;
        rest = url.substr(6);
    } else if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else {
        error = "the address must start with wss:// (or ws:// to this machine)";
        return std::nullopt;
    }
    const size_t slash = rest.find_first_of("/?");
    std::string_view hostPort = rest.substr(0, slash);
    u.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (!u.path.empty() && u.path[0] == '?') u.path = "/" + u.path;
    if (hostPort.find('@') != std::string_view::npos) {
        error = "the address may not carry a user name or password";
        return std::nullopt;
    }
    u.port = u.secure ? 443 : 80;
    std::string_view host = hostPort;
    // An IPv6 address has colons of its own, so brackets mark where it ends: "[::1]:8080" gives
    // the host "::1" and leaves ":8080" for the port step.
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string_view::npos) {
            error = "the address has an unclosed [";
            return std::nullopt;
        }
        host = hostPort.substr(1, close - 1);
        hostPort = hostPort.substr(close + 1);
        if (!hostPort.empty() && hostPort[0] != ':') {
            error = "the address has text after ]";
            return std::nullopt;
        }
    } else if (const size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        hostPort = hostPort.substr(colon);
    } else {
        hostPort = {};
    }
    if (!hostPort.empty()) {  // ":PORT"
        const std::string_view digits = hostPort.substr(1);
        int port = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // from_chars stops at the first character it cannot use, so the end pointer is compared
        // too: "80x" is refused, and "-1" reads as a number but fails the range.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || port < 1 || port > 65535) {
            error = "the address has no usable port";
            return std::nullopt;
        }
        u.port = port;
    }
    if (host.empty()) {
        error = "the address names no host";
        return std::nullopt;
    }
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')) {
            error = "the address's host has characters a host name cannot have";
            return std::nullopt;
        }
    u.host = std::string(host);
    if (!u.secure && !isLoopbackHost(u.host)) {
        error = "ws:// is only for a server on this machine; use wss://";
        return std::nullopt;
    }
    return u;
}

std::unique_ptr<WebSocketClient> WebSocketClient::connect(const std::string& url, const WebSocketOptions& options,
                                                          std::string& error) {
    auto parsed = parseWebSocketUrl(url, error);
    if (!parsed) return nullptr;
    auto client = std::make_unique<LwsClient>(std::move(*parsed), options);
    // On failure the client is destroyed here; its destructor copes with a null context and a
    // thread that was never started.
    if (!client->start(error)) return nullptr;
    return client;
}

}  // namespace fb::net
