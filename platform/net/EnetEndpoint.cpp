#include "platform/net/EnetEndpoint.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/services/Log.h"

namespace fb::net {
namespace {

// What a disconnect tells the other side. ENet reports a timeout with 0, so 0 means lost.
enum : enet_uint32 {
    kCodeLost = 0,
    kCodeClosed = 0x46420001,
    kCodeHostFull,
    kCodeFlooded,
    kCodeOversized,
    kCodeMisbehaved,
};

enet_uint32 codeOf(CloseReason reason) {
    switch (reason) {
    case CloseReason::Lost: return kCodeLost;
    case CloseReason::HostFull: return kCodeHostFull;
    case CloseReason::Flooded: return kCodeFlooded;
    case CloseReason::Oversized: return kCodeOversized;
    case CloseReason::Misbehaved: return kCodeMisbehaved;
    default: return kCodeClosed;
    }
}

// Why the other side says it ended the connection.
CloseReason reasonFromPeer(enet_uint32 code, bool wasConnected) {
    switch (code) {
    case kCodeClosed: return CloseReason::PeerClosed;
    case kCodeHostFull: return CloseReason::HostFull;
    case kCodeFlooded: return CloseReason::Flooded;
    case kCodeOversized: return CloseReason::Oversized;
    case kCodeMisbehaved: return CloseReason::Misbehaved;
    default: return wasConnected ? CloseReason::Lost : CloseReason::ConnectFailed;
    }
}

// Peers let in only to be told that the host is full; more attempts than this at once are
// left unanswered and time out on their side.
constexpr size_t kRefusalSlots = 4;
// One poll hands over at most this many events, so a flood cannot hold the frame.
constexpr int kMaxEventsPerPoll = 4096;

bool enetReady() {
    static const bool ready = enet_initialize() == 0;
    return ready;
}

uint64_t nowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

ENetAddress toEnet(const NetAddress& address) {
    ENetAddress out;
    out.host = ENET_HOST_TO_NET_32(address.ip);
    out.port = address.port;
    return out;
}

NetAddress fromEnet(const ENetAddress& address) {
    return {ENET_NET_TO_HOST_32(address.host), address.port};
}

class EnetEndpoint final : public MessageEndpoint {
public:
    EnetEndpoint(ENetHost* host, size_t maxPeers, const NetLimits& limits, bool listener)
        : host_(host), maxPeers_(maxPeers), limits_(limits), listener_(listener) {
        // ENet joins fragments only up to this size and buffers at most maximumWaitingData per
        // peer. Messages between the limit and this cap are seen and refused with a reason;
        // larger ones are never assembled, and their sender times out.
        host_->maximumPacketSize = 2 * limits_.maxMessageBytes + 65536;
        host_->maximumWaitingData = 4 * host_->maximumPacketSize;
    }

    ~EnetEndpoint() override {
        // What is queued goes out once; whoever is still connected is told we left.
        enet_host_flush(host_);
        Log::line("net: sent ", host_->totalSentData, " bytes in ", host_->totalSentPackets, " datagrams, received ",
                  host_->totalReceivedData, " bytes in ", host_->totalReceivedPackets);
        for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer.enet, kCodeClosed);
        enet_host_destroy(host_);
    }

    /// The connecting side's one peer.
    void startConnecting(ENetPeer* enetPeer) {
        peers_[addPeer(enetPeer)].state = Peer::State::Connecting;
    }

    void poll(std::vector<NetEvent>& events) override {
        for (NetEvent& e : pending_) events.push_back(std::move(e));
        pending_.clear();
        ENetEvent ev;
        for (int n = 0; n < kMaxEventsPerPoll; ++n) {
            const int got = enet_host_service(host_, &ev, 0);
            if (got < 0) {
                Log::warning("net: the socket failed while polling");
                break;
            }
            // ENet stops reading at an empty datagram as if none were left; read on while the
            // socket has more, so a stream of empty ones cannot starve the real traffic.
            if (got == 0) {
                if (!readable()) break;
                continue;
            }
            switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: onConnect(ev.peer, events); break;
            case ENET_EVENT_TYPE_RECEIVE: onReceive(ev.peer, ev.packet, events); break;
            case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(ev.peer, ev.data, events); break;
            case ENET_EVENT_TYPE_NONE: break;
            }
        }
        dropSilent(events);
    }

    void flush() override { enet_host_flush(host_); }

    SendResult send(PeerId id, std::span<const uint8_t> message) override {
        if (message.size() > limits_.maxMessageBytes) return SendResult::TooLarge;
        auto it = peers_.find(id);
        if (it == peers_.end() || it->second.state != Peer::State::Open) return SendResult::NotConnected;
        ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return SendResult::Failed;
        if (enet_peer_send(it->second.enet, 0, packet) < 0) {
            enet_packet_destroy(packet);
            return SendResult::Failed;
        }
        return SendResult::Sent;
    }

    void close(PeerId id) override {
        auto it = peers_.find(id);
        if (it == peers_.end()) return;
        Peer& peer = it->second;
        switch (peer.state) {
        case Peer::State::Open:
            // Its DISCONNECT event (or a timeout) comes once the queued messages are delivered.
            peer.state = Peer::State::Closing;
            enet_peer_disconnect_later(peer.enet, kCodeClosed);
            break;
        case Peer::State::Connecting:
            // ENet drops a half-open peer without an event: report it ourselves.
            enet_peer_disconnect_now(peer.enet, kCodeClosed);
            pending_.push_back(disconnected(id, CloseReason::Closed));
            peers_.erase(it);
            break;
        case Peer::State::Closing: break;
        }
    }

    void closeAll() override {
        std::vector<PeerId> ids;
        for (auto& [id, peer] : peers_) ids.push_back(id);
        for (PeerId id : ids) close(id);
    }

    std::vector<PeerId> peers() const override {
        std::vector<PeerId> open;
        for (auto& [id, peer] : peers_)
            if (peer.state == Peer::State::Open) open.push_back(id);
        return open;
    }

    std::string peerAddress(PeerId id) const override {
        auto it = peers_.find(id);
        return it == peers_.end() ? std::string{} : formatAddress(fromEnet(it->second.enet->address));
    }

    NetAddress localAddress() const override { return fromEnet(host_->address); }

private:
    struct Peer {
        enum class State { Connecting, Open, Closing };
        ENetPeer* enet = nullptr;
        State state = State::Open;
        double tokens = 0;  // messages it may still send in the current burst
        uint64_t refilledMs = 0;
        enet_uint32 openedAt = 0;  // ENet's clock when it opened
    };

    PeerId addPeer(ENetPeer* enetPeer) {
        const PeerId id = nextId_++;
        enetPeer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        enet_peer_timeout(enetPeer, 0, limits_.timeoutMs, limits_.timeoutMs);
        Peer& peer = peers_[id];
        peer.enet = enetPeer;
        peer.tokens = limits_.maxMessagesPerSecond;
        peer.refilledMs = nowMs();
        return id;
    }

    bool readable() const {
        enet_uint32 waiting = ENET_SOCKET_WAIT_RECEIVE;
        return enet_socket_wait(host_->socket, &waiting, 0) == 0 && (waiting & ENET_SOCKET_WAIT_RECEIVE);
    }

    static PeerId idOf(const ENetPeer* enetPeer) {
        return static_cast<PeerId>(reinterpret_cast<uintptr_t>(enetPeer->data));
    }

    static NetEvent disconnected(PeerId id, CloseReason reason) {
        NetEvent e;
        e.type = NetEvent::Type::Disconnected;
        e.peer = id;
        e.reason = reason;
        return e;
    }

    size_t openPeers() const {
        return static_cast<size_t>(std::count_if(peers_.begin(), peers_.end(), [](const auto& p) {
            return p.second.state == Peer::State::Open;
        }));
    }

    void onConnect(ENetPeer* enetPeer, std::vector<NetEvent>& events) {
        PeerId id = idOf(enetPeer);
        if (listener_) {
            if (openPeers() >= maxPeers_) {
                Log::line("net: refused ", formatAddress(fromEnet(enetPeer->address)), ": the host is full");
                enetPeer->data = nullptr;
                enet_peer_disconnect(enetPeer, kCodeHostFull);
                return;
            }
            id = addPeer(enetPeer);
        } else {
            auto it = peers_.find(id);
            if (it == peers_.end()) return;
            it->second.state = Peer::State::Open;
        }
        peers_[id].openedAt = enet_time_get();
        NetEvent e;
        e.type = NetEvent::Type::Connected;
        e.peer = id;
        events.push_back(std::move(e));
    }

    // ENet gives up on a silent peer only when a resend falls due, and its resends back off (a
    // 10 s limit becomes 13 s): a peer that has sent nothing at all (not even ENet's pings, two a
    // second) for the whole limit is lost now. What waited in the socket has been read by then.
    void dropSilent(std::vector<NetEvent>& events) {
        std::vector<PeerId> silent;
        for (auto& [id, peer] : peers_) {
            if (peer.state != Peer::State::Open) continue;
            // ENet notes a peer's traffic as its acknowledgements come; none yet: since it opened.
            enet_uint32 heard = peer.enet->lastReceiveTime;
            if (heard == 0 || ENET_TIME_LESS(heard, peer.openedAt)) heard = peer.openedAt;
            if (ENET_TIME_DIFFERENCE(host_->serviceTime, heard) > limits_.timeoutMs) silent.push_back(id);
        }
        for (PeerId id : silent) drop(id, CloseReason::Lost, events);
    }

    // Ends the connection at once for a reason of ours and tells the other side why.
    void drop(PeerId id, CloseReason reason, std::vector<NetEvent>& events) {
        auto it = peers_.find(id);
        if (it == peers_.end()) return;
        Log::line("net: ", formatAddress(fromEnet(it->second.enet->address)), " ", describe(reason));
        it->second.enet->data = nullptr;
        enet_peer_disconnect_now(it->second.enet, codeOf(reason));
        peers_.erase(it);
        events.push_back(disconnected(id, reason));
    }

    // One token per message, refilled at the limit per second up to one second's worth.
    bool takeToken(Peer& peer) {
        const uint64_t now = nowMs();
        const double rate = limits_.maxMessagesPerSecond;
        peer.tokens = std::min(rate, peer.tokens + rate * static_cast<double>(now - peer.refilledMs) / 1000.0);
        peer.refilledMs = now;
        if (peer.tokens < 1.0) return false;
        peer.tokens -= 1.0;
        return true;
    }

    void onReceive(ENetPeer* enetPeer, ENetPacket* packet, std::vector<NetEvent>& events) {
        const PeerId id = idOf(enetPeer);
        auto it = peers_.find(id);
        if (it == peers_.end() || it->second.state == Peer::State::Connecting) {
            enet_packet_destroy(packet);  // a refused peer's, or one already dropped
            return;
        }
        if (!(packet->flags & ENET_PACKET_FLAG_RELIABLE)) {
            drop(id, CloseReason::Misbehaved, events);
        } else if (packet->dataLength > limits_.maxMessageBytes) {
            drop(id, CloseReason::Oversized, events);
        } else if (!takeToken(it->second)) {
            drop(id, CloseReason::Flooded, events);
        } else if (it->second.state == Peer::State::Open) {
            NetEvent e;
            e.type = NetEvent::Type::Message;
            e.peer = id;
            e.message.assign(packet->data, packet->data + packet->dataLength);
            events.push_back(std::move(e));
        }
        enet_packet_destroy(packet);
    }

    void onDisconnect(ENetPeer* enetPeer, enet_uint32 code, std::vector<NetEvent>& events) {
        const PeerId id = idOf(enetPeer);
        auto it = peers_.find(id);
        if (it == peers_.end()) return;  // a refused peer is gone
        const Peer::State state = it->second.state;
        peers_.erase(it);
        enetPeer->data = nullptr;
        const CloseReason reason = state == Peer::State::Closing
                                       ? CloseReason::Closed
                                       : reasonFromPeer(code, state == Peer::State::Open);
        events.push_back(disconnected(id, reason));
    }

    ENetHost* host_;
    size_t maxPeers_;
    NetLimits limits_;
    bool listener_;
    std::map<PeerId, Peer> peers_;
    PeerId nextId_ = 1;
    std::vector<NetEvent> pending_;
};

bool limitsUsable(const NetLimits& limits, std::string& error) {
    if (limits.maxMessageBytes == 0 || limits.maxMessagesPerSecond <= 0 || limits.timeoutMs == 0) {
        error = "network limits must be above zero";
        return false;
    }
    return true;
}

}  // namespace

EndpointOpen listenEnet(std::string_view where, const ListenOptions& options) {
    EndpointOpen out;
    const AddressParse parsed = parseAddress(where, true);
    if (!parsed.address) return {nullptr, parsed.error};
    if (!limitsUsable(options.limits, out.error)) return out;
    if (options.maxPeers == 0) return {nullptr, "a listener must take at least one peer"};
    if (!enetReady()) return {nullptr, "the network library could not start"};
    const ENetAddress address = toEnet(*parsed.address);
    errno = 0;
    ENetHost* host = enet_host_create(&address, options.maxPeers + kRefusalSlots, 1, 0, 0);
    if (!host) {
        const int err = errno;
        return {nullptr, "cannot listen on " + formatAddress(*parsed.address) +
                             (err ? std::string(": ") + std::strerror(err) : std::string{})};
    }
    out.endpoint = std::make_unique<EnetEndpoint>(host, options.maxPeers, options.limits, true);
    return out;
}

EndpointOpen connectEnet(std::string_view to, const NetLimits& limits) {
    EndpointOpen out;
    const AddressParse parsed = parseAddress(to, false);
    if (!parsed.address) return {nullptr, parsed.error};
    if (!limitsUsable(limits, out.error)) return out;
    if (!enetReady()) return {nullptr, "the network library could not start"};
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host) return {nullptr, "cannot open a network socket"};
    auto endpoint = std::make_unique<EnetEndpoint>(host, 1, limits, false);
    const ENetAddress address = toEnet(*parsed.address);
    ENetPeer* peer = enet_host_connect(host, &address, 1, 0);
    if (!peer) return {nullptr, "cannot start connecting to " + formatAddress(*parsed.address)};
    endpoint->startConnecting(peer);
    out.endpoint = std::move(endpoint);
    return out;
}

}  // namespace fb::net
