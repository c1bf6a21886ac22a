#pragma once
// A network endpoint that carries whole messages, reliably and in order, to and from its peers:
// a listener has up to its configured number of peers, a connecting endpoint one. It never
// blocks: the main thread calls poll() once per frame, which does the network work and hands
// over what arrived and what happened since the last call. It knows nothing of the game: a
// message is bytes. Whatever the transport below (ENet for direct play), the same limits hold:
// a message larger than the limit is refused on sending and ends the connection when received,
// and a peer sending more messages a second than the limit is dropped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetAddress.h"

namespace fb::net {

/// One peer of an endpoint. Ids start at 1 and are never reused by the same endpoint, so one
/// held after its peer left cannot reach a newcomer.
using PeerId = uint32_t;

/// Why a peer is gone. Reasons that one side decided are told to the other side too.
enum class CloseReason {
    Closed,         ///< this side closed it
    PeerClosed,     ///< the other side closed it
    Lost,           ///< nothing heard within the time limit
    ConnectFailed,  ///< no answer to the connection attempt
    HostFull,       ///< the listener already had as many peers as it takes
    Flooded,        ///< more messages a second than the limit
    Oversized,      ///< a message larger than the limit
    Misbehaved,     ///< traffic outside the reliable ordered channel
};

/// One line for the player or the log, e.g. "the host already has a player".
const char* describe(CloseReason reason);

struct NetLimits {
    size_t maxMessageBytes = 4096;      ///< largest whole message, either way
    int maxMessagesPerSecond = 120;     ///< per peer; bursts up to this many are fine
    uint32_t timeoutMs = 10000;         ///< silence after which a peer is lost (also the connect wait)
};

struct NetEvent {
    enum class Type { Connected, Message, Disconnected };
    Type type = Type::Message;
    PeerId peer = 0;
    std::vector<uint8_t> message;             ///< Message only
    CloseReason reason = CloseReason::Closed; ///< Disconnected only
};

enum class SendResult { Sent, TooLarge, NotConnected, Failed };

class MessageEndpoint {
public:
    virtual ~MessageEndpoint() = default;

    /// Does the network work and appends what happened since the last call, in order. A peer's
    /// messages come after its Connected event and before its Disconnected one.
    virtual void poll(std::vector<NetEvent>& events) = 0;
    /// Queues one whole message to a connected peer; it goes out at the next poll().
    virtual SendResult send(PeerId peer, std::span<const uint8_t> message) = 0;
    /// Sends what send() queued without waiting for the next poll (nothing is read). Usually
    /// called once a frame after the frame's messages are queued.
    virtual void flush() {}
    /// Closes one peer once what was sent to it is delivered; its Disconnected event
    /// (reason Closed) follows in a later poll().
    virtual void close(PeerId peer) = 0;
    /// close() for every peer.
    virtual void closeAll() = 0;

    /// Peers connected now (not those still connecting or closing).
    virtual std::vector<PeerId> peers() const = 0;
    /// The peer's address as "A.B.C.D:PORT"; empty for an unknown peer.
    virtual std::string peerAddress(PeerId peer) const = 0;
    /// The address this endpoint is bound to (a listener's port, once chosen by the system).
    virtual NetAddress localAddress() const = 0;
};

struct ListenOptions {
    size_t maxPeers = 1;  ///< further peers are refused with HostFull
    NetLimits limits;
};

}  // namespace fb::net
