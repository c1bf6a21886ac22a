#pragma once
// A scripted peer for the online tests: an ENet connection that speaks the wire format through
// the codec, so a test can send what a real game never would and read what the game answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/MessageCodec.h"
#include "online/OnlineSession.h"
#include "platform/net/EnetEndpoint.h"
#include "platform/services/BuildId.h"

namespace fb::online::test {

inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class RawPeer {
public:
    explicit RawPeer(const std::string& address) {
        net::EndpointOpen opened = net::connectEnet(address, net::NetLimits{kMaxMessageBytes * 4, 1000, 2000});
        EXPECT_TRUE(opened.endpoint) << opened.error;
        endpoint_ = std::move(opened.endpoint);
    }

    /// Network work; keeps what arrived.
    void poll() {
        std::vector<net::NetEvent> events;
        endpoint_->poll(events);
        for (net::NetEvent& e : events) {
            if (e.type == net::NetEvent::Type::Connected) peer_ = e.peer;
            if (e.type == net::NetEvent::Type::Disconnected) {
                closed_ = true;
                reason_ = e.reason;
            }
            if (e.type == net::NetEvent::Type::Message) {
                const DecodeResult r = decodeMessage(e.message);
                EXPECT_TRUE(r.message) << r.error;
                if (r.message) received.push_back(*r.message);
            }
        }
    }
    bool connected() const { return peer_ != 0 && !closed_; }
    bool closed() const { return closed_; }
    net::CloseReason closeReason() const { return reason_; }

    void sendBytes(const std::vector<uint8_t>& bytes) {
        ASSERT_NE(peer_, 0u);
        EXPECT_EQ(endpoint_->send(peer_, bytes), net::SendResult::Sent);
    }
    void send(const Message& m) {
        const EncodeResult e = encodeMessage(m);
        ASSERT_FALSE(e.bytes.empty()) << e.error;
        sendBytes(e.bytes);
    }

    /// The first received message of type T at or after `from`, if any.
    template <typename T> const T* find(size_t from = 0) const {
        for (size_t i = from; i < received.size(); ++i)
            if (const T* m = std::get_if<T>(&received[i])) return m;
        return nullptr;
    }

    std::vector<Message> received;

private:
    std::unique_ptr<net::MessageEndpoint> endpoint_;
    net::PeerId peer_ = 0;
    bool closed_ = false;
    net::CloseReason reason_ = net::CloseReason::Closed;
};

/// A HELLO as this build's game sends it.
inline Hello helloFor(const std::string& code, const SessionToken& token, const std::string& name = "Raw") {
    Hello h;
    h.buildId = sessionBuildId();
    h.matchCode = code;
    h.sessionToken = token;
    h.playerName = name;
    return h;
}

/// Runs `step` (polling what the test polls) until `done` holds or `seconds` pass.
inline bool until(const std::function<void()>& step, const std::function<bool()>& done, double seconds = 5.0) {
    const double end = steadySeconds() + seconds;
    while (true) {
        step();
        if (done()) return true;
        if (steadySeconds() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace fb::online::test
