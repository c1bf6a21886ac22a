#pragma once
// Finding hosts on the same network: a prober sends one small UDP probe to the broadcast
// address, and every responder that hears it answers the prober with its payload (the game's
// host name, match code and port). Both sides read their socket without blocking, once per
// frame. Neither trusts the other: a datagram that is not exactly a probe, or an answer to a
// probe this prober did not send, is ignored; payloads and the list of answers are bounded.
// A probe is as large as the largest answer, so a responder never sends more than it receives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetAddress.h"

namespace fb::net {

/// Largest payload a responder answers with, in bytes.
constexpr size_t kMaxDiscoveryPayload = 240;
/// Most distinct hosts one probe lists.
constexpr size_t kMaxDiscoveredHosts = 32;

class DiscoveryResponder {
public:
    /// Binds "[A.B.C.D:]PORT" (port 0: the system picks). Null with `error` set when it cannot.
    static std::unique_ptr<DiscoveryResponder> open(std::string_view where, std::string& error);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    /// What answers carry from now on; false (and unchanged) when over kMaxDiscoveryPayload.
    bool setPayload(std::span<const uint8_t> payload);
    /// Answers the probes that arrived since the last call (a bounded number a call).
    void poll();
    NetAddress localAddress() const;

private:
    explicit DiscoveryResponder(intptr_t socket);
    intptr_t socket_;
    std::vector<uint8_t> payload_;
};

struct DiscoveredHost {
    NetAddress from;               ///< where the answer came from (the host's address)
    std::vector<uint8_t> payload;  ///< as the responder set it
};

class DiscoveryProber {
public:
    static std::unique_ptr<DiscoveryProber> open(std::string& error);
    ~DiscoveryProber();
    DiscoveryProber(const DiscoveryProber&) = delete;
    DiscoveryProber& operator=(const DiscoveryProber&) = delete;

    /// Sends a probe to `to` (usually 255.255.255.255 and the game's discovery port) and forgets
    /// the answers to earlier probes. False when the socket refuses to send.
    bool probe(const NetAddress& to);
    /// Reads the answers that arrived since the last call.
    void poll();
    /// The answers to the last probe, in the order they came, each distinct answer (address
    /// and payload) once. Two games on one machine answer from the same address; their
    /// payloads tell them apart.
    const std::vector<DiscoveredHost>& hosts() const { return hosts_; }
    NetAddress localAddress() const;

private:
    explicit DiscoveryProber(intptr_t socket);
    intptr_t socket_;
    uint32_t nonce_ = 0;
    bool probing_ = false;
    std::vector<DiscoveredHost> hosts_;
};

}  // namespace fb::net
