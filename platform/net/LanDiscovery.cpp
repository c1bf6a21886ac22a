/*
 * Finds hosts over UDP with two non-blocking sockets, one that asks and one that answers. A probe
 * carries a nonce, the responder copies it into its answer ahead of the payload, and the prober
 * keeps only answers bearing its current nonce. Both sides share the same 9-byte header code and
 * the same receive helper, whose result tells their poll loops whether to stop, skip or parse.
 * Each object owns its socket from a successful open until its destructor.
 */
#include "platform/net/LanDiscovery.h"

#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace fb::net {
namespace {

constexpr std::array<uint8_t, 4> kProbeMagic{'F', 'B', 'L', 'P'};
constexpr std::array<uint8_t, 4> kAnswerMagic{'F', 'B', 'L', 'A'};
constexpr uint8_t kDiscoveryVersion = 1;
constexpr size_t kHeaderBytes = 4 + 1 + 4;  // magic, version, nonce
// Padded to the largest answer, so answering amplifies nothing.
constexpr size_t kProbeBytes = kHeaderBytes + kMaxDiscoveryPayload;
// Datagrams read per poll, so a flood of them cannot hold the frame.
constexpr int kMaxReadsPerPoll = 64;

// ENet is started once, on first use; the static remembers the result, so a failed start is not
// tried again.
bool enetReady() {
    static const bool ready = enet_initialize() == 0;
    return ready;
}

// The nonce goes out lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03
// 02 01.
void putHeader(uint8_t* out, const std::array<uint8_t, 4>& magic, uint32_t nonce) {
    std::memcpy(out, magic.data(), 4);
    out[4] = kDiscoveryVersion;
    for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<uint8_t>(nonce >> (8 * i));
}

bool hasHeader(const uint8_t* in, size_t size, const std::array<uint8_t, 4>& magic, uint32_t& nonce) {
    // The size is tested first so that the later reads stay inside what was received.
    if (size < kHeaderBytes || std::memcmp(in, magic.data(), 4) != 0 || in[4] != kDiscoveryVersion) return false;
    nonce = 0;
    for (int i = 0; i < 4; ++i) nonce |= static_cast<uint32_t>(in[5 + i]) << (8 * i);
    return true;
}

// Reads one datagram: its size, 0 when none is waiting, -1 for one that was empty, cut or
// failed. (ENet says 0 for an empty datagram too; asking the socket tells them apart, so a
// stream of empty ones cannot stop the reading.)
int receive(ENetSocket socket, uint8_t* buffer, size_t capacity, ENetAddress& from) {
    ENetBuffer b;
    b.data = buffer;
    b.dataLength = capacity;
    const int got = enet_socket_receive(socket, &from, &b, 1);
    if (got != 0) return got;
    enet_uint32 waiting = ENET_SOCKET_WAIT_RECEIVE;
    // An empty datagram with nothing behind it also gives 0, which ends the caller's loop when
    // there is nothing left to read.
    return enet_socket_wait(socket, &waiting, 0) == 0 && (waiting & ENET_SOCKET_WAIT_RECEIVE) ? -1 : 0;
}

bool sendTo(ENetSocket socket, const ENetAddress& to, const uint8_t* data, size_t size) {
    ENetBuffer b;
    b.data = const_cast<uint8_t*>(data);
    b.dataLength = size;
    // Only a datagram sent whole counts; a socket that would block reports 0 bytes and so gives
    // false.
    return enet_socket_send(socket, &to, &b, 1) == static_cast<int>(size);
}

ENetSocket openUdp(const NetAddress& bindTo, bool broadcast, std::string& error) {
    if (!enetReady()) {
        error = "the network library could not start";
        return ENET_SOCKET_NULL;
    }
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) {
        error = "cannot open a network socket";
        return socket;
    }
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    // Several games on one machine may each answer on the discovery port.
    enet_socket_set_option(socket, ENET_SOCKOPT_REUSEADDR, 1);
    if (broadcast) enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    ENetAddress address;
    // ENet wants the host in network byte order but the port in the machine's own, so only the
    // host is converted.
    address.host = ENET_HOST_TO_NET_32(bindTo.ip);
    address.port = bindTo.port;
    // Cleared so that an old error is not reported as the cause where a failed bind leaves errno
    // alone; the message then ends after the address.
    errno = 0;
    if (enet_socket_bind(socket, &address) < 0) {
        // Saved at once, since building the message could change errno.
        const int err = errno;
        error = "cannot listen for other games on " + formatAddress(bindTo) +
                (err ? std::string(": ") + std::strerror(err) : std::string{});
        enet_socket_destroy(socket);
        return ENET_SOCKET_NULL;
    }
    return socket;
}

// Asks the socket itself, which gives the real port when the system picked one; a default address
// comes back on failure.
NetAddress boundAddress(ENetSocket socket) {
    ENetAddress address{};
    if (enet_socket_get_address(socket, &address) < 0) return {};
    return {ENET_NET_TO_HOST_32(address.host), address.port};
}

}  // namespace

std::unique_ptr<DiscoveryResponder> DiscoveryResponder::open(std::string_view where, std::string& error) {
    const AddressParse parsed = parseAddress(where, true);
    if (!parsed.address) {
        error = parsed.error;
        return nullptr;
    }
    const ENetSocket socket = openUdp(*parsed.address, false, error);
    if (socket == ENET_SOCKET_NULL) return nullptr;
    // The constructor is private, so std::make_unique cannot be used here.
    return std::unique_ptr<DiscoveryResponder>(new DiscoveryResponder(socket));
}

DiscoveryResponder::DiscoveryResponder(intptr_t socket) : socket_(socket) {}

DiscoveryResponder::~DiscoveryResponder() { enet_socket_destroy(static_cast<ENetSocket>(socket_)); }

bool DiscoveryResponder::setPayload(std::span<const uint8_t> payload) {
    // This bound is what lets poll() copy the payload into its fixed buffer without a check.
    if (payload.size() > kMaxDiscoveryPayload) return false;
    payload_.assign(payload.begin(), payload.end());
    return true;
}

void DiscoveryResponder::poll() {
    const auto socket = static_cast<ENetSocket>(socket_);
    // The spare byte exposes overlong datagrams: one of 300 bytes cannot pass for a probe of
    // exactly 249.
    std::array<uint8_t, kProbeBytes + 1> in;
    std::array<uint8_t, kHeaderBytes + kMaxDiscoveryPayload> out;
    // Rejected datagrams count towards the limit too; what remains waits in the socket for the
    // next poll.
    for (int n = 0; n < kMaxReadsPerPoll; ++n) {
        ENetAddress from;
        const int got = receive(socket, in.data(), in.size(), from);
        if (got == 0) break;
        uint32_t nonce = 0;
        // The exact size test also drops the negative results of receive().
        if (got != static_cast<int>(kProbeBytes) || !hasHeader(in.data(), kProbeBytes, kProbeMagic, nonce)) continue;
        putHeader(out.data(), kAnswerMagic, nonce);
        std::copy(payload_.begin(), payload_.end(), out.begin() + kHeaderBytes);
        // The result is ignored: a lost answer only means that this probe does not list the host.
        // With no payload set, the answer is the bare header.
        sendTo(socket, from, out.data(), kHeaderBytes + payload_.size());
    }
}

NetAddress DiscoveryResponder::localAddress() const { return boundAddress(static_cast<ENetSocket>(socket_)); }

std::unique_ptr<DiscoveryProber> DiscoveryProber::open(std::string& error) {
    const ENetSocket socket = openUdp({}, true, error);
    if (socket == ENET_SOCKET_NULL) return nullptr;
    return std::unique_ptr<DiscoveryProber>(new DiscoveryProber(socket));
}

// Starting from a random nonce makes it unlikely that two probers accept each other's answers.
DiscoveryProber::DiscoveryProber(intptr_t socket) : socket_(socket), nonce_(std::random_device{}()) {}

NetAddress DiscoveryProber::localAddress() const { return boundAddress(static_cast<ENetSocket>(socket_)); }

DiscoveryProber::~DiscoveryProber() { enet_socket_destroy(static_cast<ENetSocket>(socket_)); }

bool DiscoveryProber::probe(const NetAddress& to) {
    ++nonce_;  // answers to earlier probes no longer match
    hosts_.clear();
    // Set before sending and left set if the send fails; until the first probe, poll() reads and
    // drops whatever arrives.
    probing_ = true;
    // Zero-filled because the whole buffer is sent: the responder accepts a probe only at its full
    // padded size.
    std::array<uint8_t, kProbeBytes> out{};
    putHeader(out.data(), kProbeMagic, nonce_);
    ENetAddress address;
    address.host = ENET_HOST_TO_NET_32(to.ip);
    address.port = to.port;
    return sendTo(static_cast<ENetSocket>(socket_), address, out.data(), out.size());
}

void DiscoveryProber::poll() {
    const auto socket = static_cast<ENetSocket>(socket_);
    std::array<uint8_t, kHeaderBytes + kMaxDiscoveryPayload + 1> in;
    for (int n = 0; n < kMaxReadsPerPoll; ++n) {
        ENetAddress from;
        const int got = receive(socket, in.data(), in.size(), from);
        if (got == 0) break;
        uint32_t nonce = 0;
        // Unlike probes, answers vary in length, from 9 bytes (an empty payload) to 249; the
        // buffer's extra byte makes a longer one show up as too large.
        if (!probing_ || got < 0 || static_cast<size_t>(got) > kHeaderBytes + kMaxDiscoveryPayload ||
            !hasHeader(in.data(), static_cast<size_t>(got), kAnswerMagic, nonce) || nonce != nonce_)
            continue;
        // The payload is whatever follows the header, so an answer of 30 bytes yields 21.
        DiscoveredHost host{{ENET_NET_TO_HOST_32(from.host), from.port},
                            std::vector<uint8_t>(in.begin() + kHeaderBytes, in.begin() + got)};
        // A host that changes its payload between two answers to one probe is listed twice, as the
        // payload is part of the comparison.
        const bool repeat = std::any_of(hosts_.begin(), hosts_.end(), [&](const DiscoveredHost& h) {
            return h.from.ip == host.from.ip && h.from.port == host.from.port && h.payload == host.payload;
        });
        // Once the list is full, further answers are still read, which keeps the socket drained,
        // but are not added.
        if (!repeat && hosts_.size() < kMaxDiscoveredHosts) hosts_.push_back(std::move(host));
    }
}

}  // namespace fb::net
